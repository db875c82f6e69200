// SPDX-License-Identifier: MIT
#include "text/regex_object.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "text/com_init.h"
#include "text/text_between.h"

namespace torvane::text {
namespace {

constexpr std::string_view kCourseId = "[1-9][0-9]{5,}";
constexpr std::string_view kCharset = "<meta.+?charset=[^\\w]?([-\\w]+)";

TEST(RegexObject, CourseIdPattern) {
  const struct {
    const char* name;
    std::string subject;
    long count;
    std::string first;
  } cases[] = {
      {"address with an id", "http://host/course/1234567.htm", 1, "1234567"},
      {"every further run is a match", "a1234567b9876543c012345678", 3, "1234567"},
      {"no six digits", "http://host/course/12345.htm", 0, ""},
      {"leading zero skipped", "0123456", 1, "123456"},
      {"digits among Chinese",
       "\xBF\xCE\xB3\xCC"
       "200001\xB5\xDA",
       1, "200001"},
      {"empty subject", "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegexObject regex;
    EXPECT_TRUE(regex.execute(kCourseId, c.subject));
    EXPECT_EQ(regex.match_count(), c.count);
    EXPECT_EQ(regex.match_text(1), c.first);
  }
}

TEST(RegexObject, CharsetPattern) {
  const struct {
    const char* name;
    std::string subject;
    std::string charset;
  } cases[] = {
      {"capitals, case ignored", "<META CHARSET=UTF-8>", "UTF-8"},
      {"quoted", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=\"gbk\">", "gbk"},
      {"no quote", "<meta charset=big5>", "big5"},
      {"broken over two lines", "<meta\ncharset=utf-8>", ""},
      {"broken by a carriage return", "<meta\rcharset=utf-8>", ""},
      {"two quote characters", "<meta charset=''utf-8>", ""},
      {"no declaration", "<html><body>x</body></html>", ""},
      {"Chinese before the tag", "\xD6\xD0\xCE\xC4<meta charset=windows-1252>", "windows-1252"},
      {"word characters stay ASCII", "<meta charset=\xD6\xD0>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegexObject regex;
    EXPECT_TRUE(regex.execute(kCharset, c.subject));
    EXPECT_EQ(regex.submatch_text(1, 1), c.charset);
  }
}

TEST(RegexObject, NothingBeforeTheFirstExecute) {
  RegexObject regex;
  EXPECT_EQ(regex.match_count(), 0);
  EXPECT_EQ(regex.match_text(1), "");
  EXPECT_EQ(regex.submatch_text(1, 1), "");
  EXPECT_EQ(regex.submatch_count(), 0);
  EXPECT_EQ(regex.get_pattern(), "");
  EXPECT_EQ(regex.replace_matches("x"), "");
}

TEST(RegexObject, BadPatternGivesFalseAndClearsTheLastResult) {
  RegexObject regex;
  ASSERT_TRUE(regex.execute(kCourseId, "1234567"));
  ASSERT_EQ(regex.match_count(), 1);
  EXPECT_FALSE(regex.execute("([1-9]", "1234567"));
  EXPECT_EQ(regex.match_count(), 0);
  EXPECT_EQ(regex.match_text(1), "");
  EXPECT_EQ(regex.get_pattern(), "([1-9]");
  EXPECT_EQ(regex.replace_matches("x"), "");
}

TEST(RegexObject, IndicesOutsideTheCollection) {
  RegexObject regex;
  ASSERT_TRUE(regex.execute("(a)(b)?", "a a"));
  EXPECT_EQ(regex.match_count(), 2);
  EXPECT_EQ(regex.submatch_count(), 2);
  for (const long n : {0L, -1L, 3L, std::numeric_limits<long>::max()}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(regex.match_text(n), "");
    EXPECT_EQ(regex.submatch_text(n, 1), "");
  }
  EXPECT_EQ(regex.submatch_text(1, 0), "");
  EXPECT_EQ(regex.submatch_text(1, 3), "");
  EXPECT_EQ(regex.submatch_text(2, 1), "a");
  EXPECT_EQ(regex.submatch_text(2, 2), "");  // a group that took no part
}

TEST(RegexObject, Options) {
  RegexObject regex;
  ASSERT_TRUE(regex.execute("ab", "AB ab", true));
  EXPECT_EQ(regex.match_count(), 1);
  ASSERT_TRUE(regex.execute("^b", "a\nb"));
  EXPECT_EQ(regex.match_count(), 1);
  ASSERT_TRUE(regex.execute("^b", "a\nb", false, false));
  EXPECT_EQ(regex.match_count(), 0);
  ASSERT_TRUE(regex.execute("a$", "a\n", false, false));
  EXPECT_EQ(regex.match_count(), 0);  // without Multiline "$" is the very end
  ASSERT_TRUE(regex.execute("[0-9]", "1 2 3", false, true, false));
  EXPECT_EQ(regex.match_count(), 1);
  ASSERT_TRUE(regex.execute("x*", "ab"));
  EXPECT_EQ(regex.match_count(), 3);  // empty matches step on by one unit
  ASSERT_TRUE(regex.execute("\\u4E2D", "\xD6\xD0"));
  EXPECT_EQ(regex.match_text(1), "\xD6\xD0");
}

// Where "^" and "$" match, shown by replacing every match with "|". A line break is one CR or
// one LF, and a break at the very end is followed by an empty last line.
TEST(RegexObject, LineAnchorsAroundLineBreaks) {
  const struct {
    const char* pattern;
    std::string subject;
    bool multi_line;
    std::string marked;
  } cases[] = {
      {"^", "a\n", true, "|a\n|"},
      {"$", "a\n", true, "a|\n|"},
      {"^$", "a\n", true, "a\n|"},
      {"^", "a\r\n", true, "|a\r|\n|"},
      {"$", "a\r\n", true, "a|\r|\n|"},
      {"^", "a\rb", true, "|a\r|b"},
      {"^$", "a\n\n", true, "a\n|\n|"},
      {"^b$", "a\nb\nc", true, "a\n|\nc"},
      {"^", "", true, "|"},
      {"[$^]", "a$^", true, "a||"},
      {"[^^]", "^a", true, "^|"},
      {"\\^\\$", "^$", true, "|"},
      {"^", "a\n", false, "|a\n"},
      {"$", "a\n", false, "a\n|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + (c.multi_line ? " multiline" : ""));
    RegexObject regex;
    ASSERT_TRUE(regex.execute(c.pattern, c.subject, false, c.multi_line));
    EXPECT_EQ(regex.replace_matches("|"), c.marked);
  }
}

TEST(RegexObject, QuotePlaceholderOnRequest) {
  const std::string pattern = "a" + std::string(kQuotePlaceholder) + "b";
  RegexObject regex;
  ASSERT_TRUE(regex.execute(pattern, "a\"b", false, true, true, true));
  EXPECT_EQ(regex.match_count(), 1);
  EXPECT_EQ(regex.get_pattern(), "a\"b");
  ASSERT_TRUE(regex.execute(pattern, "a\"b"));
  EXPECT_EQ(regex.match_count(), 0);
  ASSERT_TRUE(regex.execute(pattern, pattern));
  EXPECT_EQ(regex.match_count(), 1);
}

TEST(RegexObject, MatchesOnUtf16Units) {
  RegexObject regex;
  // "." is one UTF-16 unit: one Chinese character, not one byte.
  ASSERT_TRUE(regex.execute("^.$", "\xD6\xD0"));
  EXPECT_EQ(regex.match_count(), 1);
  // A lead byte at the very end of a subject becomes one replacement unit.
  ASSERT_TRUE(regex.execute("b.", "ab\xB0"));
  EXPECT_EQ(regex.match_text(1), "b?");
  // The subject ends at its first zero byte.
  ASSERT_TRUE(regex.execute("b", std::string("a\0b", 3)));
  EXPECT_EQ(regex.match_count(), 0);
}

TEST(RegexObject, ReplaceMatches) {
  RegexObject regex;
  ASSERT_TRUE(regex.execute("(\\d+)", "a1b22"));
  EXPECT_EQ(regex.replace_matches("<$1|$&|$$>"), "a<1|1|$>b<22|22|$>");
  EXPECT_EQ(regex.replace_matches(), "ab");
  ASSERT_TRUE(regex.execute("\\d", "a1b2", false, true, false));
  EXPECT_EQ(regex.replace_matches("[$`$']"), "a[ab2]b2");
}

TEST(RegexObject, BalancesTheInitCounter) {
  const int before = com_init_depth();
  {
    RegexObject outer;
    EXPECT_EQ(com_init_depth(), before + 1);
    {
      RegexObject inner;
      EXPECT_EQ(com_init_depth(), before + 2);
      EXPECT_FALSE(inner.execute("(", "x"));
    }
    EXPECT_TRUE(outer.execute(kCharset, "<meta charset=utf-8>"));
    EXPECT_EQ(com_init_depth(), before + 1);
  }
  EXPECT_EQ(com_init_depth(), before);
}

TEST(RegexObject, LongSubject) {
  std::string subject(1u << 20, 'a');
  subject += "1234567";
  RegexObject regex;
  ASSERT_TRUE(regex.execute(kCourseId, subject));
  EXPECT_EQ(regex.match_text(1), "1234567");
}

}  // namespace
}  // namespace torvane::text
