// SPDX-License-Identifier: MIT
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "tests/support/wine_probe.h"

namespace torvane::text {
namespace {

Bytes units_le(std::u16string_view units) {
  Bytes out;
  for (const char16_t u : units) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

// On Windows the conversions are the system's own, which replace what a code page lacks and
// invalid input by their own rules; where those differ from ICU's a case gives the system's
// result too.
constexpr bool kSystemConversions = TORVANE_CODEPAGE_WIN32;

template <typename T>
void expect_converted(const T& actual, const T& expected, const std::optional<T>& on_system) {
  if (kSystemConversions && on_system) {
    EXPECT_EQ(actual, *on_system);
  } else {
    EXPECT_EQ(actual, expected);
  }
}

// "中文" in GBK and UTF-8.
constexpr std::string_view kChineseGbk = "\xD6\xD0\xCE\xC4";
constexpr std::string_view kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";

TEST(AnsiToUtf16, TerminatorAndEmptyText) {
  EXPECT_TRUE(ansi_to_utf16("").empty());
  EXPECT_EQ(ansi_to_utf16("A"), (Bytes{0x41, 0, 0, 0}));
  EXPECT_EQ(ansi_to_utf16("A", true), (Bytes{0x41, 0}));
  EXPECT_EQ(ansi_to_utf16(kChineseGbk), units_le(std::u16string(u"\u4E2D\u6587") + u'\0'));
  // The text ends at its first zero byte.
  EXPECT_EQ(ansi_to_utf16(std::string_view("A\0B", 3)), (Bytes{0x41, 0, 0, 0}));
  EXPECT_TRUE(ansi_to_utf16(std::string_view("\0B", 2)).empty());
}

TEST(Utf16ToAnsi, Table) {
  const struct {
    const char* name;
    Bytes input;
    std::string expected;
    std::optional<std::string> on_system = std::nullopt;
  } cases[] = {
      {"round trip of Chinese", ansi_to_utf16(kChineseGbk), std::string(kChineseGbk)},
      {"stops at a zero unit in the middle", units_le(std::u16string(u"ab\0cd", 5)), "ab"},
      {"odd length loses the last byte", Bytes{0x41, 0x00, 0x42}, "A"},
      {"empty", Bytes{}, ""},
      {"character GBK lacks", units_le(u"a\u0E01b"), "a?b"},
      {"surrogate pair is one character", units_le(u"a\U0001F600b"), "a?b", "a??b"},
      {"lone surrogate", units_le(u"a\xD800"), "a?"},
      {"base and combining mark compose", units_le(u"e\u0301"), "\xA8\xA6"},
      {"combining mark without a composed form", units_le(u"q\u0301"), "q?"},
      {"right single quotation mark", units_le(u"\u2019"), "\xA1\xAF"},
      // The system maps the soft hyphen to its nearest look-alike.
      {"characters ICU calls ignorable", units_le(u"a\u00AD\u200B\u2060\uFEFFb"), "a????b",
       "a-???b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_converted(utf16_to_ansi(c.input), c.expected, c.on_system);
  }
}

TEST(Utf16ToText, NoCompositionAndOtherCodePages) {
  EXPECT_EQ(utf16_to_text(units_le(u"e\u0301")), "e?");
  EXPECT_EQ(utf16_to_text(units_le(u"\u4E2D\u6587"), kCodePageGbk), kChineseGbk);
  EXPECT_EQ(utf16_to_text(units_le(u"\u4E2D\u6587"), kCodePageUtf8), kChineseUtf8);
  EXPECT_EQ(utf16_to_text(units_le(u"\u4E2D"), -5), "");
}

TEST(TextToUtf16, IncludesTheTerminatorEvenForEmptyText) {
  EXPECT_EQ(text_to_utf16(""), (Bytes{0, 0}));
  EXPECT_EQ(text_to_utf16(kChineseUtf8), units_le(std::u16string(u"\u4E2D\u6587") + u'\0'));
  EXPECT_EQ(text_to_utf16(kChineseGbk, kCodePageGbk),
            units_le(std::u16string(u"\u4E2D\u6587") + u'\0'));
  EXPECT_EQ(text_to_utf16("A", 1252), (Bytes{0x41, 0, 0, 0}));
}

TEST(OtherCodePages, ConvertWholeWhereAsciiIsNotItself) {
  // In EBCDIC code page 37 "A" is C1.
  EXPECT_EQ(utf16_to_text(units_le(u"A"), 37), "\xC1");
  EXPECT_EQ(text_to_utf16("\xC1", 37), (Bytes{0x41, 0, 0, 0}));
}

TEST(Utf8ToAnsi, Table) {
  const struct {
    const char* name;
    std::string input;
    std::string expected;
    std::optional<std::string> on_system = std::nullopt;
  } cases[] = {
      {"one character", "\xE4\xB8\xAD", "\xD6\xD0"},
      {"ascii unchanged", "version=1.0\r\n", "version=1.0\r\n"},
      {"invalid UTF-8 replaced",
       "a\xFF"
       "b",
       "a?b"},
      {"truncated sequence at the end", "a\xE4\xB8", "a?"},
      {"emoji becomes one question mark", "\xF0\x9F\x98\x80", "?", "??"},
      {"stops at a zero byte", std::string("a\0b", 3), "a"},
      // U+00AD, U+200B, U+2060 and U+FEFF, which GBK lacks: one "?" each.
      {"ignorable characters are not dropped", "\xC2\xAD\xE2\x80\x8B\xE2\x81\xA0\xEF\xBB\xBF",
       "????", "-???"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_converted(utf8_to_ansi(c.input), c.expected, c.on_system);
  }
}

// A long page is converted in stretches; they must join to what one conversion of the whole
// page gives, wherever characters of every length, invalid bytes and runs of stray
// continuation bytes fall.
TEST(Utf8ToAnsi, LongPageEqualsOneWholeConversion) {
  const std::string pieces[] = {
      "a",    "\r\n", "\xE4\xB8\xAD",         "\xC3\xA9", "\xF0\x9F\x98\x80", "\xE2\x80\x8B",
      "\xFF", "\x80", "\x80\x80\x80\x80\x80", "\xE4\xB8", "\xC0\x80",         "\xF4\x90\x80\x80"};
  std::mt19937 random(11);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::string page;
  while (page.size() < 400000) {
    page += pieces[pick(random)];
  }
  EXPECT_EQ(utf8_to_ansi(page), utf16_to_text(text_to_utf16(page), kCodePageGbk));
}

TEST(CharsetToU16, DecodesFromANamedCharacterSet) {
  EXPECT_EQ(charset_to_u16(kChineseUtf8, "utf-8"), std::u16string(u"\u4E2D\u6587"));
  EXPECT_EQ(charset_to_u16("\xA4\xA4", "big5"), std::u16string(u"\u4E2D"));
  EXPECT_EQ(charset_to_u16(std::string_view("a\0b", 3), "UTF-8"), std::u16string(u"a\0b", 3));
  EXPECT_EQ(charset_to_u16("", "utf-8"), std::u16string());
  EXPECT_EQ(charset_to_u16("a", "no-such-set"), std::nullopt);
  EXPECT_EQ(charset_to_u16("a", "\xD6\xD0"), std::nullopt);
}

TEST(CharsetToU16, NamesWebPagesDeclare) {
  const struct {
    const char* name;
    std::string bytes;
    std::u16string expected;
  } cases[] = {
      // clang-format off
      {"GB2312", "\xD6\xD0", u"\u4E2D"},
      {"Shift_JIS", "\x82\xA0", u"\u3042"},
      {"euc-jp", "\xA4\xA2", u"\u3042"},
      {"euc-kr", "\xB0\xA1", u"\uAC00"},
      {"koi8-r", "\xC1", u"\u0430"},
      {"windows-1251", "\xE0", u"\u0430"},
      {"ISO-8859-15", "\xA4", u"\u20AC"},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(charset_to_u16(c.bytes, c.name), c.expected);
  }
}

TEST(CharsetToU16, Gb18030) {
  if (test::running_under_wine()) {
    GTEST_SKIP() << "Wine's MultiByteToWideChar does not know code page 54936 (GB18030)";
  }
  EXPECT_EQ(charset_to_u16("\x81\x30\x81\x30", "gb18030"), std::u16string(u"\u0080"));
}

TEST(EdgeConversions, BadGbkIsReplacedNeverFatal) {
  // A lead byte at the very end.
  expect_converted(gbk_to_u16("a\xB0"), std::u16string(u"a\uFFFD"),
                   std::optional(std::u16string(u"a?")));
  EXPECT_EQ(gbk_to_u16(std::string_view("a\0b", 3)), std::u16string(u"a\0b", 3));
  // FF is a private-use character of its own; the pair after it still decodes.
  EXPECT_EQ(gbk_to_u16("\xFF\x81@ab"), u"\uF8F5\u4E02ab");
  // A lead byte before a byte that cannot follow it; the system takes both as one character.
  expect_converted(gbk_to_u16("\x81\x30"), std::u16string(u"\uFFFD0"),
                   std::optional(std::u16string(u"?")));
  EXPECT_EQ(gbk_to_utf8(kChineseGbk), kChineseUtf8);
  EXPECT_EQ(utf8_to_gbk(kChineseUtf8), kChineseGbk);
  EXPECT_EQ(u16_to_gbk(u"\u4E2D?"), "\xD6\xD0?");
}

TEST(EdgeConversions, LongMixedTextRoundTrips) {
  std::string gbk;
  for (int i = 0; i < 100000; ++i) {
    gbk +=
        "ab\xB5\xDA\xD2\xBB"
        "c\xBF\xCE";
  }
  EXPECT_EQ(u16_to_gbk(gbk_to_u16(gbk)), gbk);
  EXPECT_EQ(utf8_to_gbk(gbk_to_utf8(gbk)), gbk);
}

}  // namespace
}  // namespace torvane::text
