// SPDX-License-Identifier: MIT
#include "text/text_between.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace torvane::text {
namespace {

// "[软件版本]" and "[/软件版本]" in GBK.
const std::string kVersionOpen = "[\xC8\xED\xBC\xFE\xB0\xE6\xB1\xBE]";
const std::string kVersionClose = "[/\xC8\xED\xBC\xFE\xB0\xE6\xB1\xBE]";
// kQuote is held as a std::string so it can be joined to markers with +. In a marker it matches a
// double quote in the text.
const std::string kQuote(kQuotePlaceholder);

// position is where the search starts, counting from 1. ignore_case applies to the markers.
struct Case {
  const char* name;
  std::string text, start, end;
  long position;
  bool ignore_case;
  std::string expected;
};

// Position 2 skips the "id=" at the first byte, so the second one is found. In "end marker only on
// a second byte" the ";" after a lead byte belongs to that character, so the later ";" ends the
// piece.
TEST(TextBetween, Table) {
  const Case cases[] = {
      {"tagged field", "a" + kVersionOpen + "1.0" + kVersionClose + "b", kVersionOpen,
       kVersionClose, 1, false, "1.0"},
      {"quote placeholder in both markers", "x=\"v\"", "x=" + kQuote, kQuote, 1, false, "v"},
      {"end marker right after the start", "flvHdUrl=\"\";", "flvHdUrl=\"", "\"", 1, false, ""},
      {"missing end marker", "id=12", "id=", ";", 1, false, ""},
      {"first occurrence only", "id=1;id=2;", "id=", ";", 1, false, "1"},
      {"no later start tried when the end is missing", "id=1 id=2;", "id=", ";", 1, false,
       "1 id=2"},
      {"case differs by default", "id=5;", "ID=", ";", 1, false, ""},
      {"case ignored on request", "id=5;", "ID=", ";", 1, true, "5"},
      {"start position skips an earlier marker", "id=1;id=2;", "id=", ";", 2, false, "2"},
      {"negative start position means the beginning", "id=1;", "id=", ";", -5, false, "1"},
      {"start position past the end", "id=1;", "id=", ";", 99, false, ""},
      {"huge start position", "id=1;", "id=", ";", std::numeric_limits<long>::max(), false, ""},
      {"marker longer than the text", "ab", "abcdef", "b", 1, false, ""},
      {"empty text", "", "a", "b", 1, false, ""},
      {"empty start marker", "abc", "", "c", 1, false, ""},
      {"start marker only on a second byte", "\xB0x=1;", "x=", ";", 1, false, ""},
      {"end marker only on a second byte", "x=\xB0;1;", "x=", ";", 1, false, "\xB0;1"},
      {"lead byte at the very end", "x=1\xB0", "x=", "\xB0", 1, false, "1"},
      {"the text ends at its first zero byte", std::string("x=1\0;", 5), "x=", ";", 1, false, ""},
      {"nothing after a zero byte is searched", std::string("\0x=1;", 5), "x=", ";", 1, false, ""},
      {"a marker ends at its first zero byte", "x=1;", std::string("x=\0y", 4), ";", 1, false, "1"},
      {"placeholder needs exact case", "#\xD2\xFD\xBA\xC5", kQuote, "", 1, false, ""},
  };
  // All five arguments are passed explicitly, so no defaults are involved in these cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text_between(c.text, c.start, c.end, c.position, c.ignore_case), c.expected);
  }
}

// Both markers lie past 10 MiB of filler. The present one must still be found, and the absent one
// gives empty text.
TEST(TextBetween, TenMegabyteAnswer) {
  std::string answer(10u << 20, 'x');
  answer += "flvHdUrl=\"http://v/1.flv\";";
  EXPECT_EQ(text_between(answer, "flvHdUrl=" + kQuote, kQuote), "http://v/1.flv");
  EXPECT_EQ(text_between(answer, "mp4HdUrl=" + kQuote, kQuote), "");
}

}  // namespace
}  // namespace torvane::text
