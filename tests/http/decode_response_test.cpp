// SPDX-License-Identifier: MIT
#include "http/decode_response.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "runtime/com_init.h"
#include "text/codepage.h"
#include "text/text_types.h"

namespace torvane::http {
namespace {

using text::Bytes;
using text::Text;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

constexpr std::string_view kUtf8Zhong = "\xE4\xB8\xAD";  // 中 in UTF-8
constexpr std::string_view kGbkZhong = "\xD6\xD0";       // 中 in GBK

struct DecodeCase {
  const char* name;
  std::string body;
  std::string expected;
};

TEST(DecodeResponse, DecodesTheDeclaredCharacterSet) {
  const std::string utf8_page = "<html><meta charset=\"utf-8\">" + std::string(kUtf8Zhong);
  const std::string far_meta =
      std::string(1100, ' ') + "<meta charset=utf-8>" + std::string(kUtf8Zhong);
  const std::string broken_meta = "<meta\ncharset=utf-8>" + std::string(kUtf8Zhong);
  const std::string gbk_page = "<meta charset=gbk>" + std::string(kGbkZhong);
  const std::string gb2312_page = "<meta charset=gb2312>" + std::string(kGbkZhong);
  const std::string gbk_capitals = "<META CHARSET=GBK>" + std::string(kGbkZhong);
  const std::string unknown = "<meta charset=no-such-set>" + std::string(kUtf8Zhong);
  const std::string latin1 = "<meta http-equiv=x content=\"text/html; charset=iso-8859-1\">\xE9";
  const std::string dwr = "//#DWR-REPLY\r\ndwr.engine._remoteHandleCallback('1','0',null);";
  const DecodeCase cases[] = {
      {"utf-8 in a meta tag", utf8_page, "<html><meta charset=\"utf-8\">" + std::string(kGbkZhong)},
      {"declaration past byte 1024", far_meta, far_meta},
      {"meta broken over two lines", broken_meta, broken_meta},
      {"gbk stays", gbk_page, gbk_page},
      {"gb2312 stays", gb2312_page, gb2312_page},
      {"GBK in capitals decodes to the same text", gbk_capitals, gbk_capitals},
      {"unknown name leaves the text", unknown, unknown},
      {"latin-1 with the name after other attributes", latin1,
       "<meta http-equiv=x content=\"text/html; charset=iso-8859-1\">\xA8\xA6"},
      {"no declaration", dwr, dwr},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int depth = runtime::com_init_depth();
    text::RegexObject regex;
    EXPECT_EQ(decode_response(bytes_of(c.body), c.body, regex), c.expected);
    EXPECT_EQ(runtime::com_init_depth(), depth + 1);
  }
}

// Bytes that are not valid GBK change when they go through a converter, so a body left alone
// shows that no conversion ran.
TEST(DecodeResponse, OnlyLowerCaseGbkNamesSkipTheConversion) {
  // A lead byte at the very end, without its trail byte: ICU and Windows both give one '?'.
  constexpr std::string_view kInvalidGbk = "\x81";
  const struct {
    const char* name;
    bool converted;
  } cases[] = {
      {"gbk", false}, {"gb2312", false}, {"GBK", true}, {"Gbk", true}, {"GB2312", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body =
        std::string("<meta charset=") + c.name + ">" + std::string(kInvalidGbk);
    text::RegexObject regex;
    const Text decoded = decode_response(bytes_of(body), body, regex);
    if (c.converted) {
      EXPECT_EQ(decoded, std::string("<meta charset=") + c.name + ">?");
    } else {
      EXPECT_EQ(decoded, body);
    }
  }
}

// Only the first 1024 bytes are searched: a declaration whose name ends at byte 1024 counts,
// one cut short there reads as a name no converter knows.
TEST(DecodeResponse, DeclarationAtTheEdgeOfTheSearchedBytes) {
  const struct {
    const char* name;
    std::string tag;
    std::size_t last_byte;  // position (from 1) of the tag's last byte
    bool decoded;
  } cases[] = {
      {"tag ends at byte 1024", "<meta charset=utf-8>", 1024, true},
      {"name ends at byte 1024", "<meta charset=utf-8", 1024, true},
      {"name ends at byte 1025", "<meta charset=utf-8", 1025, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string head = std::string(c.last_byte - c.tag.size(), ' ') + c.tag;
    const std::string body = head + " " + std::string(kUtf8Zhong);
    text::RegexObject regex;
    EXPECT_EQ(decode_response(bytes_of(body), body, regex),
              head + " " + std::string(c.decoded ? kGbkZhong : kUtf8Zhong));
  }
}

TEST(DecodeResponse, DecodesTheWholeBodyPastAZeroByte) {
  const std::string body = std::string("<meta charset=utf-8>a\0", 22) + std::string(kUtf8Zhong);
  text::RegexObject regex;
  // The text given stops at the zero byte; the decoded body does too, as text.
  EXPECT_EQ(decode_response(bytes_of(body), text::text_from_bytes(body), regex),
            "<meta charset=utf-8>a");
  const std::string without_meta = std::string("abc\0def", 7);
  EXPECT_EQ(decode_response(bytes_of(without_meta), "abc", regex), "abc");
}

TEST(DecodeResponse, InvalidBytesConvertWithoutFailing) {
  const std::string body = "<meta charset=utf-8>\xFF\xFE\xC0\x80\xE4\xB8";
  text::RegexObject regex;
  const Text decoded = decode_response(bytes_of(body), body, regex);
  EXPECT_TRUE(decoded.starts_with("<meta charset=utf-8>"));
  EXPECT_GT(decoded.size(), std::string_view("<meta charset=utf-8>").size());
}

// The text one conversion of the whole body gives, up to its first zero character.
Text decoded_whole(std::string_view body, std::string_view charset) {
  std::u16string decoded = text::charset_to_u16(body, charset).value_or(u"");
  return text::u16_to_gbk(std::u16string_view(decoded).substr(0, decoded.find(u'\0')));
}

Text decoded_in_blocks(std::string_view body, std::string_view charset, std::size_t block,
                       std::size_t limit = std::string::npos) {
  BodyDecoder decoder{Text(charset), limit};
  for (std::size_t at = 0; at < body.size(); at += block) decoder.add(body.substr(at, block));
  return decoder.finish();
}

// Where two texts first differ, so a failure does not print megabytes.
std::string first_difference(const Text& got, const Text& expected) {
  const auto [g, e] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
  if (g == got.end() && e == expected.end()) return "none";
  return "at byte " + std::to_string(g - got.begin()) + " of " + std::to_string(got.size()) +
         " and " + std::to_string(expected.size());
}

TEST(BodyDecoder, PiecesGiveWhatOneConversionOfTheWholeBodyGives) {
  // Random bytes (no zero among them) are mostly invalid in every character set, so every kind
  // of broken sequence lands on the edge of some piece; text mixes in valid characters.
  std::mt19937 random(20261212);
  std::string noise((1u << 20) + 4099, ' ');
  for (char& c : noise) c = static_cast<char>(1 + random() % 255);
  std::string lines;
  while (lines.size() < (1u << 20) + 4099)
    lines += "<p>\xE4\xB8\xAD\xE6\x96\x87 \xA4\xA4 text</p>\n";
  // Text that switches between one- and two-byte sets by escape sequences, the pairs in between
  // all ASCII bytes.
  std::string switching;
  while (switching.size() < (1u << 20) + 4099) switching += "<p>\x1B$BCfJ8\x1B(B text</p>\n";
  for (const std::string& body : {noise, lines, switching}) {
    // Each family once: cut pieces for UTF-8, for single-byte and for ASCII-based multi-byte
    // sets, and whole conversion for sets whose characters cannot be told apart by one byte.
    for (const char* charset : {"utf-8", "GBK", "big5", "shift_jis", "euc-kr", "iso-8859-1",
                                "koi8-r", "utf-16le", "iso-2022-jp", "gb18030"}) {
      const Text expected = decoded_whole(body, charset);
      for (const std::size_t block :
           {body.size(), std::size_t{4093}, std::size_t{(1u << 20) + 3}}) {
        SCOPED_TRACE(std::string(charset) + " in blocks of " + std::to_string(block));
        const Text got = decoded_in_blocks(body, charset, block);
        EXPECT_TRUE(got == expected) << first_difference(got, expected);
      }
    }
  }
}

TEST(BodyDecoder, TheTextEndsAtTheFirstZeroCharacterInAnyPiece) {
  std::string body(3u << 20, 'a');
  body[(2u << 20) + 5] = '\0';
  for (const std::size_t block : {std::size_t{1}, std::size_t{65536}, body.size()}) {
    SCOPED_TRACE(block);
    const Text got = decoded_in_blocks(body, "utf-8", block);
    EXPECT_EQ(got.size(), (2u << 20) + 5);
  }
}

// A character set whose characters grow in GBK (é is one byte in Latin-1, two in GBK) would
// make the text longer than the body; the text stops at the limit, before any character that
// would cross it, however the body comes in.
TEST(BodyDecoder, TheTextIsHeldToTheLimitAndEndsBetweenCharacters) {
  const std::string e_acute_utf16("a\0\xE9\0\xE9\0\xE9\0\xE9\0", 10);
  const struct {
    const char* charset;
    std::string body;
    std::size_t limit;
    std::string expected;
  } cases[] = {
      {"iso-8859-1", std::string(10, '\xE9'), 7, "\xA8\xA6\xA8\xA6\xA8\xA6"},
      {"iso-8859-1", "ab" + std::string(10, '\xE9'), 4, "ab\xA8\xA6"},
      {"utf-8", "a\xE4\xB8\xAD\xE4\xB8\xAD", 4, "a\xD6\xD0"},
      {"utf-8", "abcdefghij", 7, "abcdefg"},
      {"utf-16le", e_acute_utf16, 4, "a\xA8\xA6"},
      {"gb18030", "\xD6\xD0\xD6\xD0\xD6\xD0", 5, "\xD6\xD0\xD6\xD0"},
      {"big5", "\xA4\xA4\xA4\xA4", 3, "\xD6\xD0"},
      {"utf-8", "\xE4\xB8\xAD", 1, ""},
  };
  for (const auto& c : cases) {
    // Windows' code pages lack UTF-16 and, under Wine, GB18030; such a body is not decoded.
    if (!text::charset_to_u16({}, c.charset)) continue;
    for (const std::size_t block : {std::size_t{1}, std::size_t{3}, c.body.size()}) {
      SCOPED_TRACE(std::string(c.charset) + " to " + std::to_string(c.limit) + " in blocks of " +
                   std::to_string(block));
      EXPECT_EQ(decoded_in_blocks(c.body, c.charset, block, c.limit), c.expected);
    }
  }
}

}  // namespace
}  // namespace torvane::http
