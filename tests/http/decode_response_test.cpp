// SPDX-License-Identifier: MIT
#include "http/decode_response.h"

#include <gtest/gtest.h>

#include "text/com_init.h"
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
    const int depth = text::com_init_depth();
    text::RegexObject regex;
    EXPECT_EQ(decode_response(bytes_of(c.body), c.body, regex), c.expected);
    EXPECT_EQ(text::com_init_depth(), depth + 1);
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

}  // namespace
}  // namespace torvane::http
