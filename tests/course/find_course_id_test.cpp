// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "course/find_course_id.h"

namespace torvane::course {
namespace {

struct Case {
  std::string address;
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

// Only an address's first 2083 bytes are searched, however much text the box holds. A run of
// digits is taken whole or not at all: one that goes on past the limit is left out.
TEST(FindCourseId, OnlyTheStartOfALongTextIsSearched) {
  const auto filler = [](std::size_t bytes) { return std::string(bytes, 'x'); };
  const std::vector<Case> cases = {
      {filler(2076) + "1234567", "1234567"},               // ends on the last byte searched
      {filler(2076) + "1234567/89", "1234567"},            // a non-digit follows it
      {filler(2083) + "1234567", std::nullopt},            // starts past the limit
      {filler(2075) + "1234567890", std::nullopt},         // would be cut to 12345678
      {filler(2077) + "1234567", std::nullopt},            // would be cut to 123456
      {std::string(20000, '7'), std::nullopt},             // a paste of digits only
      {"1234567/" + filler(2070) + "7654321", "1234567"},  // an earlier run still wins
      {filler(2060) + "7654321/" + "98765432109876", "7654321"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address.size());
    EXPECT_EQ(find_course_id(c.address), c.expected);
  }
}

}  // namespace
}  // namespace torvane::course
