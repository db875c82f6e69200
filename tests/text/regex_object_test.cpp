// SPDX-License-Identifier: MIT
#include "text/regex_object.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "runtime/com_init.h"
#include "text/text_between.h"

namespace torvane::text {
namespace {

// A run starts with a non-zero digit followed by five or more digits, so at least six digits in
// all.
constexpr std::string_view kCourseId = "[1-9][0-9]{5,}";
// The lazy .+? runs from "<meta" to the first "charset=". One optional non-word character, such as
// a quote, may follow it, and group 1 captures the [-\w]+ run after that.
constexpr std::string_view kCharset = "<meta.+?charset=[^\\w]?([-\\w]+)";

// The engine behind RegexObject differs by platform; where the two legitimately disagree a
// case says so and gives the other engine's result.
constexpr bool kStdEngine = TORVANE_REGEX_STD_ENGINE;

// Table cases that give {} get these values: case ignored, multi-line, global and no quote
// expansion.
struct Flags {
  bool case_sensitive = false;
  bool multi_line = true;
  bool global = true;
  bool expand_quotes = false;
};

// Expectations read back through match_count, match_text(1) and submatch_text(1, 1). The texts
// stay empty where nothing matched.
struct Found {
  long count = 0;
  std::string first{};  // match_text(1)
  std::string group{};  // submatch_text(1, 1)
};

// The on_std expectation is used only when the build uses the std engine and std_differs is set.
struct RegexCase {
  const char* name;
  std::string pattern;
  std::string subject;
  Flags flags;
  Found found;
  // Set where the C++ library's engine gives another result, with the reason.
  const char* std_differs = nullptr;
  Found on_std{};
};

// With expand_quotes the placeholder in this pattern becomes a double quote, as
// GetPatternGivesTheExpandedPattern shows. Without it the placeholder is matched as its own
// characters.
const std::string kQuoted = "a" + std::string(kQuotePlaceholder) + "b";

// Some cases worth tracing. "leading zero skipped" starts at "1" because the first class excludes
// 0. "x*" on "ab" matches empty at offsets 0, 1 and 2, giving 3 matches. "b." on "ab" plus a final
// lead byte matches "b" and the one unit that byte becomes, read back as "?".
const RegexCase kCases[] = {
    // The course-ID pattern on page addresses.
    {"address with an id",
     std::string(kCourseId),
     "http://host/course/1234567.htm",
     {},
     {1, "1234567"}},
    {"every further run is a match",
     std::string(kCourseId),
     "a1234567b9876543c012345678",
     {},
     {3, "1234567"}},
    {"no six digits", std::string(kCourseId), "http://host/course/12345.htm", {}, {0, ""}},
    {"leading zero skipped", std::string(kCourseId), "0123456", {}, {1, "123456"}},
    {"digits among Chinese",
     std::string(kCourseId),
     "\xBF\xCE\xB3\xCC"
     "200001\xB5\xDA",
     {},
     {1, "200001"}},
    {"full-width digits are no digits",
     std::string(kCourseId),
     "\xA3\xB1\xA3\xB2\xA3\xB3\xA3\xB4\xA3\xB5\xA3\xB6",
     {},
     {0, ""}},
    {"empty subject", std::string(kCourseId), "", {}, {0, ""}},
    // The charset pattern on the head of a page.
    {"capitals, case ignored",
     std::string(kCharset),
     "<META CHARSET=UTF-8>",
     {},
     {1, "<META CHARSET=UTF-8", "UTF-8"}},
    {"quoted",
     std::string(kCharset),
     "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=\"gbk\">",
     {},
     {1, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=\"gbk", "gbk"}},
    {"no quote",
     std::string(kCharset),
     "<meta charset=big5>",
     {},
     {1, "<meta charset=big5", "big5"}},
    {"broken over two lines", std::string(kCharset), "<meta\ncharset=utf-8>", {}, {0, ""}},
    {"broken by a carriage return", std::string(kCharset), "<meta\rcharset=utf-8>", {}, {0, ""}},
    {"two quote characters", std::string(kCharset), "<meta charset=''utf-8>", {}, {0, ""}},
    {"no declaration", std::string(kCharset), "<html><body>x</body></html>", {}, {0, ""}},
    {"Chinese before the tag",
     std::string(kCharset),
     "\xD6\xD0\xCE\xC4<meta charset=windows-1252>",
     {},
     {1, "<meta charset=windows-1252", "windows-1252"}},
    {"word characters stay ASCII", std::string(kCharset), "<meta charset=\xD6\xD0>", {}, {0, ""}},
    {"second declaration on the same line",
     std::string(kCharset),
     "<meta charset=utf-8><meta charset=big5>",
     {},
     {2, "<meta charset=utf-8", "utf-8"}},
    // Options.
    {"case kept when asked", "ab", "AB ab", {.case_sensitive = true}, {1, "ab"}},
    {"case folding is ASCII only", "\xA3\xC1", "\xA3\xE1", {}, {0, ""}},
    {"Greek letters keep their case", "\xA6\xC1", "\xA6\xA1\xA6\xC1", {}, {1, "\xA6\xC1"}},
    {"multiline ^ after a line break", "^b", "a\nb", {}, {1, "b"}},
    {"single-line ^ only at the start", "^b", "a\nb", {.multi_line = false}, {0, ""}},
    {"single-line $ only at the very end", "a$", "a\n", {.multi_line = false}, {0, ""}},
    {"first match only", "[0-9]", "1 2 3", {.global = false}, {1, "1"}},
    {"empty matches step on by one unit", "x*", "ab", {}, {3, ""}},
    {"\\u escape", "\\u4E2D", "\xD6\xD0", {}, {1, "\xD6\xD0"}},
    {"\\d is ASCII",
     "\\d+",
     "\xA3\xB1"
     "12",
     {},
     {1, "12"}},
    {"\\s takes no full-width space",
     "a\\sb",
     "a\xA1\xA1"
     "b a b",
     {},
     {1, "a b"}},
    {"dot stops at CR and LF", "a.b", "a\rb a\nb a-b", {}, {1, "a-b"}},
    {"group that took no part", "(a)(b)?", "a a", {}, {2, "a", "a"}},
    // The quote placeholder.
    {"placeholder expanded on request", kQuoted, "a\"b", {.expand_quotes = true}, {1, "a\"b"}},
    {"placeholder kept by default", kQuoted, "a\"b", {}, {0, ""}},
    {"placeholder matches itself", kQuoted, kQuoted, {}, {1, kQuoted}},
    // Texts cross as UTF-16.
    {"dot is one Chinese character", "^.$", "\xD6\xD0", {}, {1, "\xD6\xD0"}},
    {"lead byte at the very end is one unit", "b.", "ab\xB0", {}, {1, "b?"}},
    {"subject ends at its first zero byte", "b", std::string("a\0b", 3), {}, {0, ""}},
};

TEST(RegexObject, SharedTable) {
  for (const RegexCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A case falls back to found unless both the engine and the case say the std result differs.
    const Found& want = (kStdEngine && c.std_differs != nullptr) ? c.on_std : c.found;
    RegexObject regex;
    // execute returns true whenever the pattern compiles, even when nothing matches.
    EXPECT_TRUE(regex.execute(c.pattern, c.subject, c.flags.case_sensitive, c.flags.multi_line,
                              c.flags.global, c.flags.expand_quotes));
    // Matches and groups are numbered from 1, so match_text(1) is the first match.
    EXPECT_EQ(regex.match_count(), want.count);
    EXPECT_EQ(regex.match_text(1), want.first);
    EXPECT_EQ(regex.submatch_text(1, 1), want.group);
  }
}

// Before any execute, every accessor gives zero or empty text rather than failing.
TEST(RegexObject, NothingBeforeTheFirstExecute) {
  RegexObject regex;
  EXPECT_EQ(regex.match_count(), 0);
  EXPECT_EQ(regex.match_text(1), "");
  EXPECT_EQ(regex.submatch_text(1, 1), "");
  EXPECT_EQ(regex.submatch_count(), 0);
  EXPECT_EQ(regex.get_pattern(), "");
  EXPECT_EQ(regex.replace_matches("x"), "");
}

// A pattern that does not compile makes execute return false and drops the earlier matches.
// get_pattern still reports the pattern that was given.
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

// In "a a" the second match has no "b", so its group 2 took no part. An index below 1, past the
// count, or as large as a long can hold gives empty text.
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

// Where "^" and "$" match, shown by replacing every match with "|". A line break is one CR or
// one LF, and a break at the very end is followed by an empty last line.
TEST(RegexObject, LineAnchorsAroundLineBreaks) {
  // In multi-line mode CR and LF each end a line. "a\r\n" therefore has three line starts: before
  // "a", between CR and LF, and after LF.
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
    // Global is left at its default. The expectations need it on, since they replace every match.
    ASSERT_TRUE(regex.execute(c.pattern, c.subject, false, c.multi_line));
    EXPECT_EQ(regex.replace_matches("|"), c.marked);
  }
}

// get_pattern reports the pattern after placeholder expansion, not as passed in.
TEST(RegexObject, GetPatternGivesTheExpandedPattern) {
  RegexObject regex;
  ASSERT_TRUE(regex.execute(kQuoted, "a\"b", false, true, true, true));
  EXPECT_EQ(regex.get_pattern(), "a\"b");
}

// In the replacement, "$1" is group 1, "$&" the whole match and "$$" a literal dollar. With no
// argument, matches are replaced by nothing.
TEST(RegexObject, ReplaceMatches) {
  RegexObject regex;
  ASSERT_TRUE(regex.execute("(\\d+)", "a1b22"));
  EXPECT_EQ(regex.replace_matches("<$1|$&|$$>"), "a<1|1|$>b<22|22|$>");
  EXPECT_EQ(regex.replace_matches(), "ab");
  // Non-global, only "1" in "a1b2" matches. "$`" is the text before it ("a") and "$'" the text
  // after it ("b2"), so the result is "a" + "[ab2]" + "b2".
  ASSERT_TRUE(regex.execute("\\d", "a1b2", false, true, false));
  EXPECT_EQ(regex.replace_matches("[$`$']"), "a[ab2]b2");
}

// Each live RegexObject raises this thread's init depth by one and releases it when destroyed,
// even after a failed execute.
TEST(RegexObject, BalancesTheInitCounter) {
  const int before = runtime::com_init_depth();
  {
    RegexObject outer;
    EXPECT_EQ(runtime::com_init_depth(), before + 1);
    {
      RegexObject inner;
      EXPECT_EQ(runtime::com_init_depth(), before + 2);
      EXPECT_FALSE(inner.execute("(", "x"));
    }
    EXPECT_TRUE(outer.execute(kCharset, "<meta charset=utf-8>"));
    EXPECT_EQ(runtime::com_init_depth(), before + 1);
  }
  EXPECT_EQ(runtime::com_init_depth(), before);
}

// The match sits after 1 MiB of 'a', so the whole long subject must be searched.
TEST(RegexObject, LongSubject) {
  std::string subject(1u << 20, 'a');
  subject += "1234567";
  RegexObject regex;
  ASSERT_TRUE(regex.execute(kCourseId, subject));
  EXPECT_EQ(regex.match_text(1), "1234567");
}

}  // namespace
}  // namespace torvane::text
