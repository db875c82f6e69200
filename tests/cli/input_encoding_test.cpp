// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "cli/input_encoding.h"

namespace torvane::cli {
namespace {

// Tests decode_input_text, which turns the bytes of an input list into UTF-8. UTF-8 passes
// through, a leading UTF-8 mark is dropped, and UTF-16 with a mark in either byte order is
// converted, surrogate pairs included. Any other input gives empty text, a message asking for
// UTF-8 and the 1-based line where decoding failed. An error_line of 0 means the text decoded.
TEST(InputEncoding, ByteOrderMarksAndUtf16AreReadAsUtf8) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string utf8;
  };
  // Valid UTF-8 keeps its CR LF and only the mark is removed; empty input and a lone mark both
  // give empty text.
  const Case cases[] = {
      {"UTF-8", "a\n\xE8\xAF\xBE", "a\n\xE8\xAF\xBE"},
      {"UTF-8 with its mark",
       "\xEF\xBB\xBF"
       "a/1234567\r\n",
       "a/1234567\r\n"},
      {"nothing", "", ""},
      {"only the mark", "\xEF\xBB\xBF", ""},
      // "a" CR LF "课" with the mark, each way round.
      {"UTF-16 LE",
       std::string("\xFF\xFE"
                   "a\0\r\0\n\0\xFE\x8B",
                   10),
       "a\r\n\xE8\xAF\xBE"},
      {"UTF-16 BE", std::string("\xFE\xFF\0a\0\r\0\n\x8B\xFE", 10), "a\r\n\xE8\xAF\xBE"},
      // U+1F600 as a surrogate pair.
      {"UTF-16 pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
      {"UTF-8 at the edges", "\xC2\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF",
       "\xC2\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF"},
  };
  // error_line must be 0 for every case; the stream output prints the error text if it is not.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InputText text = decode_input_text(c.bytes);
    EXPECT_EQ(text.error_line, 0) << text.error;
    EXPECT_EQ(text.utf8, c.utf8);
  }
}

// Each case must fail with the UTF-8 hint and no partial text.
TEST(InputEncoding, OtherTextIsRefusedNamingItsLine) {
  struct Case {
    const char* what;
    std::string bytes;
    int line;
  };
  const Case cases[] = {
      // "课程" in GBK.
      {"GBK", "# list\nhttp://a/1234567\n\xBF\xCE\xB3\xCC http://a/7654321\n", 3},
      {"UTF-16 without its mark", std::string("h\0t\0\n\0", 6), 1},
      {"a zero byte", std::string("a\nb\0", 4), 2},
      {"a lone continuation byte", "\x80", 1},
      {"a cut sequence", "a\n\n\xE8\xAF", 3},
      {"a shorter form of '/'", "\xC0\xAF", 1},
      {"a longer shorter form", "\xE0\x80\xAF", 1},
      {"a surrogate", "\xED\xA0\x80", 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 1},
      {"no such lead byte", "\xF8\x88\x80\x80\x80", 1},
      {"UTF-16 with a lone high surrogate",
       std::string("\xFF\xFE"
                   "a\0\n\0\x3D\xD8"
                   "b\0",
                   10),
       2},
      {"UTF-16 with a lone low surrogate", std::string("\xFF\xFE\x00\xDE", 4), 1},
      {"UTF-16 ending in a high surrogate", "\xFF\xFE\x3D\xD8", 1},
      {"UTF-16 ending in half a unit",
       std::string("\xFF\xFE"
                   "a\0\n\0b",
                   7),
       2},
      {"UTF-16 holding a zero",
       std::string("\xFF\xFE"
                   "a\0\0\0",
                   6),
       1},
      {"UTF-8 mark, then GBK", "\xEF\xBB\xBF\xBF\xCE", 1},
  };
  // A failure yields no text at all, even when earlier lines decoded.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InputText text = decode_input_text(c.bytes);
    EXPECT_EQ(text.error_line, c.line);
    EXPECT_NE(text.error.find("save the file as UTF-8"), std::string::npos) << text.error;
    EXPECT_EQ(text.utf8, "");
  }
}

}  // namespace
}  // namespace torvane::cli
