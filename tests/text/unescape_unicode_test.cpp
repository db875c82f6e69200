// SPDX-License-Identifier: MIT
#include "text/unescape_unicode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/codepage.h"
#include "text/gbk_text.h"

#include "runtime/com_init.h"
#include "runtime/pending_events.h"

namespace torvane::text {
namespace {

// "第一课" in GBK.
constexpr std::string_view kLessonOne = "\xB5\xDA\xD2\xBB\xBF\xCE";

// Input and expected output are both byte strings in the GBK code page.
struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

// Each case goes through the full decoding, whether by the script route or by the fallback.
TEST(UnescapeUnicode, Table) {
  const Case cases[] = {
      {"unicode escapes", "\\u7B2C\\u4E00\\u8BFE", std::string(kLessonOne)},
      {"CR LF survives", "a\r\nb", "a\r\nb"},
      {"apostrophe survives", "it's", "it's"},
      {"right quotation mark becomes an apostrophe", "\xA1\xAF", "'"},
      {"escaped right quotation mark too", "\\u2019", "'"},
      {"line-break placeholder in the input", "a{$}b", "a\r\nb"},
      {"percent escape", "%41", "A"},
      {"percent-u escape", "%u4E2D", "\xD6\xD0"},
      {"zero-width space and word joiner GBK lacks", "%u200B\\u2060x", "??x"},
      {"upper-case U is not recognised", "\\U7B2C", "U7B2C"},
      {"leading lone CR dropped", "\r\\u4E2D", "\xD6\xD0"},
      {"escaped quotes and slashes", "\\\"a\\/b\\\\c\\'d", "\"a/b\\c'd"},
      {"Chinese passes", std::string(kLessonOne), std::string(kLessonOne)},
      {"empty", "", ""},
      {"the text ends at its first zero byte", std::string("a\0\\u4E2D", 8), "a"},
      {"a decoded zero is dropped", "a%00b\\u0000c%u0000d", "abcd"},
      {"a decoded zero on the fallback route", "\\u0000x\ny%00z", "x\nyz"},
      // A lone LF stops the literal from compiling; the fallback reads the same escapes.
      {"bare LF uses the fallback", "\\u7B2C\n\\\"x\\\"\\/", "\xB5\xDA\n\"x\"/"},
      {"final backslash uses the fallback", "%41\\", "A\\"},
      {"bad \\x escape uses the fallback", "\\xZZ%41", "\\xZZA"},
      {"short \\u escape is read as %u", "\\u12%41", "%u12A"},
      {"lead byte at the end", "a\xB0", "a?"},
      {"incomplete percent escapes stay", "%u12 %4 %", "%u12 %4 %"},
      {"octal escapes, the zero dropped", "\\101\\60\\0a", "A0a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unescape_unicode(c.input), c.expected);
  }
}

// The same escaped line repeats past 10 MiB, so the decoding crosses many stretch boundaries.
TEST(UnescapeUnicode, TenMegabytesOfEscapes) {
  std::string answer;
  while (answer.size() < (10u << 20)) {
    answer += "s0.name=\"\\u7B2C\\u4E00\\u8BFE\";s0.id=1;\r\n";
  }
  const Text decoded = unescape_unicode(answer);
  const std::string line = "s0.name=\"" + std::string(kLessonOne) + "\";s0.id=1;\r\n";
  // A total length that divides evenly by the line length shows no byte was lost or doubled where
  // stretches join.
  ASSERT_EQ(decoded.size() % line.size(), 0u);
  EXPECT_EQ(decoded.substr(decoded.size() - line.size()), line);
}

// The script route read in one go, step by step as the decoding is described: protect, read
// the literal, unescape, drop zeros, convert, restore.
Text whole_reading(std::string_view text) {
  // CR LF is protected as "{$}" because a raw line break stops the literal from compiling. It is
  // restored at the end.
  Text prepared = replace_all(text, "\r\n", "{$}");
  // Only a CR at the very start is dropped. A CR elsewhere remains and makes the literal fail.
  if (!prepared.empty() && prepared[0] == '\r') {
    prepared.erase(0, 1);
  }
  prepared = replace_all(replace_all(prepared, "\\u", "%u"), "'", "\xA1\xAF");
  const std::optional<std::u16string> literal =
      evaluate_single_quoted_literal(gbk_to_u16(prepared));
  // The sentinel lets the caller assert that the generated text compiled at all.
  if (!literal) {
    return "(no literal)";
  }
  std::u16string decoded = ecma_unescape(*literal);
  // Decoded zeros are removed before conversion, matching the "a decoded zero is dropped" table
  // case.
  std::erase(decoded, u'\0');
  return replace_all(replace_all(u16_to_ansi(decoded), "\xA1\xAF", "'"), "{$}", "\r\n");
}

// Long answers are decoded in stretches; the stretches must join to exactly what one reading
// of the whole text gives, wherever escapes, Chinese text, combining marks, surrogate halves,
// placeholders and odd bytes fall, and however long a run without plain ASCII is.
TEST(UnescapeUnicode, LongTextEqualsOneWholeReading) {
  // These pieces include plain ASCII runs, where a stretch of a long text may end.
  const std::vector<std::string> mixed = {"\\u7B2C",
                                          "\\u4e00",
                                          "%u8BFE",
                                          "%41",
                                          "%",
                                          "%u12",
                                          "\\x25",
                                          "\\45",
                                          "u0041",
                                          "\\\"",
                                          "\\\\",
                                          "\\/",
                                          "e",
                                          "\\u0301",
                                          "\xD6\xD0",
                                          "\xB5\xDA",
                                          "abc",
                                          std::string(20, 'x'),
                                          std::string(40, '-'),
                                          "\\101",
                                          "\\u12",
                                          "{",
                                          "$",
                                          "}",
                                          "{$}",
                                          "'",
                                          "\r\n",
                                          "%00"};
  // Nothing here is plain ASCII that could end a stretch early. 0x80 and 0xFF stand alone to
  // the code page but lead a pair to the text rules, so the two readings fall out of step.
  const std::vector<std::string> no_plain_runs = {
      "\\u7B2C",  "%u4E00",   "\\u0301",  "\\uD83D",  "\\uDE00",  "\\uD83D\\uDE00",
      "\\u0000",  "%00",      "\\x41",    "%4",       "%u",       "\\1",
      "\xD6\xD0", "\x80\xD6", "\xFF\x41", "\x81\x7F", "\xA1\xAF", "{",
      "$",        "}",        "'",        "\r\n",     "e"};
  // Only high bytes, so every stretch boundary must be placed inside non-ASCII text.
  const std::vector<std::string> only_gbk = {"\xD6\xD0", "\xB5\xDA", "\x80",    "\xFF",
                                             "\x81\x40", "\xA1\xAF", "\xFE\xFE"};
  // A fixed seed makes the generated texts repeat from run to run.
  std::mt19937 random(7);
  // Each of the three piece sets gets two rounds of at least 300000 bytes.
  for (const auto* pieces : {&mixed, &no_plain_runs, &only_gbk}) {
    std::uniform_int_distribution<std::size_t> pick(0, pieces->size() - 1);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(std::to_string(pieces->size()) + " pieces, round " + std::to_string(round));
      std::string text;
      while (text.size() < 300000) {
        text += (*pieces)[pick(random)];
      }
      const Text whole = whole_reading(text);
      ASSERT_NE(whole, "(no literal)");
      EXPECT_EQ(unescape_unicode(text), whole);
    }
  }
}

// The first call takes the script route. The second has a bare LF and a final backslash, so it
// takes the fallback, and the depth must return to its start on both.
TEST(UnescapeUnicode, BalancesTheInitCounter) {
  const int before = runtime::com_init_depth();
  (void)unescape_unicode("\\u4E2D");
  EXPECT_EQ(runtime::com_init_depth(), before);
  (void)unescape_unicode("bad\nliteral\\");
  EXPECT_EQ(runtime::com_init_depth(), before);
}

// The counter is at file scope so the hook lambda can reach it without captures.
int hook_calls = 0;

// Decoding must call the pending-events hook at least once. The hook is cleared afterwards so
// later tests do not count into it.
TEST(UnescapeUnicode, LetsPendingEventsRun) {
  hook_calls = 0;
  runtime::set_pending_events_hook([] { ++hook_calls; });
  (void)unescape_unicode("\\u4E2D");
  runtime::set_pending_events_hook(nullptr);
  EXPECT_GE(hook_calls, 1);
}

// Unlike the full decoding, unreadable escapes and raw CR or LF stay as they are, and placeholders
// are not restored.
TEST(PercentUnescape, ReadsEscapesLeniently) {
  const Case cases[] = {
      {"quote, backslash, slash, apostrophe", "\\\"\\\\\\/\\'", "\"\\/'"},
      {"raw CR and LF stay", "a\rb\nc", "a\rb\nc"},
      {"invalid \\x stays", "\\x4", "\\x4"},
      {"invalid \\u stays", "\\u{41}", "\\u{41}"},
      {"final backslash stays", "a\\", "a\\"},
      {"line continuation gives nothing", "a\\\nb", "ab"},
      {"percent escapes", "%u7B2C%41%zz",
       "\xB5\xDA"
       "A%zz"},
      {"placeholders untouched", "{$}\xA1\xAF", "{$}\xA1\xAF"},
      {"a decoded zero is dropped", "%00abc", "abc"},
      {"zeros from every kind of escape", "a\\x00b%u0000c\\0d", "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(percent_unescape(c.input), c.expected);
  }
}

// Each escape converts on its own: the two halves of a surrogate pair are two characters GBK
// lacks, and a combining mark does not merge into the letter before it. Escapes that convert
// alone as they would together (CJK, ASCII) are unchanged by this.
TEST(PercentUnescape, EachEscapeConvertsAlone) {
  // Each high or low surrogate half and the combining mark comes out as its own "?", because each
  // escape converts alone.
  const Case cases[] = {
      {"surrogate pair", "%uD83D%uDE00", "??"},
      {"surrogate pair inside text", "a%uD83D%uDE00b", "a??b"},
      {"combining mark after a letter", "e%u0301", "e?"},
      {"combining mark after an escaped letter", "%u0065%u0301", "e?"},
      {"CJK escapes in a run", "%u7B2C%u4E00%u8BFE", std::string(kLessonOne)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(percent_unescape(c.input), c.expected);
  }
  // The same on the fallback route of the whole decoding (a bare LF stops the script route),
  // also where the escapes fall on either side of the stretches a long text is read in.
  EXPECT_EQ(unescape_unicode("\\uD83D\\uDE00\ne\\u0301"), "??\ne?");
  std::string long_text(32 * 1024 - 3, 'x');
  long_text += "%uD83D%uDE00e%u0301\n";
  const Text decoded = unescape_unicode(long_text);
  ASSERT_EQ(decoded.size(), 32 * 1024 - 3 + 5);
  EXPECT_EQ(decoded.substr(32 * 1024 - 4), "x??e?\n");
}

// Only backslash escapes are decoded. Percent escapes and bytes outside escapes pass unchanged,
// and an incomplete escape stays.
TEST(DecodeJsStringEscapes, Table) {
  const Case cases[] = {
      {"address with escaped slashes", "http:\\/\\/v.host\\/a.mp4", "http://v.host/a.mp4"},
      {"unicode escape", "\\u4E2D", "\xD6\xD0"},
      {"percent escapes untouched", "%41", "%41"},
      {"no backslash, bytes unchanged", "a\xFF\xB0", "a\xFF\xB0"},
      {"bad escape stays", "\\x", "\\x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_js_string_escapes(c.input), c.expected);
  }
}

// value is compared only when compiles is true.
struct LiteralCase {
  const char* name;
  std::u16string body;
  bool compiles;
  std::u16string value;
};

// An octal escape starting 0 to 3 takes up to three digits, and one starting 4 to 7 takes two. So
// "\400" is "\40" then "0", and "\777" is "\77" then "7".
TEST(EvaluateSingleQuotedLiteral, Table) {
  const LiteralCase cases[] = {
      {"plain", u"abc", true, u"abc"},
      {"single escapes", u"\\b\\t\\n\\v\\f\\r\\\"\\'\\\\", true, u"\b\t\n\v\f\r\"'\\"},
      {"other characters stand for themselves", u"\\a\\q\\%\\8\\9", true, u"aq%89"},
      {"hex escape", u"\\x41", true, u"A"},
      {"short hex escape", u"\\x4", false, u""},
      {"unicode escape", u"\\u4e2D", true, u"\u4E2D"},
      {"short unicode escape", u"\\u4e2", false, u""},
      {"braced unicode escape", u"\\u{41}", false, u""},
      {"octal, up to three digits", u"\\101\\0\\00\\377", true, std::u16string(u"A\0\0\u00FF", 4)},
      {"octal stops below 256", u"\\400", true, u"\u00200"},
      {"four to seven take one more digit", u"\\777", true, u"\u003F7"},
      {"zero then a digit", u"\\08", true,
       std::u16string(u"\0"
                      u"8",
                      2)},
      {"raw LF", u"a\nb", false, u""},
      {"raw CR", u"a\rb", false, u""},
      {"raw line separator", u"a\u2028b", false, u""},
      {"raw paragraph separator", u"a\u2029b", false, u""},
      {"raw apostrophe", u"a'b", false, u""},
      {"final lone backslash", u"ab\\", false, u""},
      {"final escaped backslash", u"ab\\\\", true, u"ab\\"},
      {"line continuation LF", u"a\\\nb", true, u"ab"},
      {"line continuation CR LF", u"a\\\r\nb", true, u"ab"},
      {"line continuation CR", u"a\\\rb", true, u"ab"},
      {"line continuation separator", u"a\\\u2028b", true, u"ab"},
      {"empty", u"", true, u""},
  };
  for (const LiteralCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto value = evaluate_single_quoted_literal(c.body);
    // ASSERT stops a case whose compile result is wrong before its value is compared.
    ASSERT_EQ(value.has_value(), c.compiles);
    if (value) {
      EXPECT_EQ(*value, c.value);
    }
  }
}

// Only "%" with exactly two hex digits, or "%u" with exactly four, is decoded. In "%%41" the first
// "%" is left as is and "%41" becomes "A".
TEST(EcmaUnescape, Table) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"%41%u4E2d", u"A\u4E2D"}, {u"%", u"%"},         {u"%4", u"%4"},
      {u"%u41", u"%u41"},         {u"%u004", u"%u004"}, {u"%%41", u"%A"},
      {u"%uZZZZ", u"%uZZZZ"},     {u"%zz", u"%zz"},     {u"a%2", u"a%2"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(ecma_unescape(input), expected);
  }
}

}  // namespace
}  // namespace torvane::text
