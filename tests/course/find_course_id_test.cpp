// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "course/parse_command.h"

namespace torvane::course {
namespace {

struct Case {
  const char* address;
  std::optional<std::string> expected;
};

TEST(FindCourseId, Table) {
  const Case cases[] = {
      {"http://example.org/courses/1234567", "1234567"},
      {"http://example.org/courses/0123456", "123456"},
      {"12345", std::nullopt},
      {"12345/1234567", "1234567"},
      {"123451234567", "123451234567"},
      {"a1234567b7654321", "1234567"},
      {"course1234567x", "1234567"},
      {"ftp://anything?id=999999", "999999"},
      {"", std::nullopt},
      {"no digits at all", std::nullopt},
      {"000000000", std::nullopt},
      {"\xBF\xCE\xB3\xCC"
       "2000200",
       "2000200"},  // 课程 in GBK before the digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(find_course_id(c.address), c.expected);
  }
}

// Only an address's first 2083 bytes are searched, however much text the box holds.
TEST(FindCourseId, LongTextIsSearchedOnlyAtItsStart) {
  const std::string run_of_digits(20000, '7');
  const std::optional<std::string> id = find_course_id(run_of_digits);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(id->size(), 2083u);
  EXPECT_EQ(find_course_id(std::string(2083, 'x') + "1234567"), std::nullopt);
  EXPECT_EQ(find_course_id(std::string(2076, 'x') + "1234567"), "1234567");
}

}  // namespace
}  // namespace torvane::course
