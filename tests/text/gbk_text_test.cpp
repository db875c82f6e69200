// SPDX-License-Identifier: MIT
#include "text/gbk_text.h"

#include "text/text_types.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace torvane::text {
namespace {

// "中" is D6 D0; "啊" is B0 A1; B0 61 is a two-byte character whose second byte is "a".
constexpr std::string_view kZhong = "\xD6\xD0";
// The second byte of this pair equals ASCII "a". The tests below check that searches never match
// on it.
constexpr std::string_view kLeadThenA = "\xB0\x61";

// start and expected are 1-based byte positions; -1 means not found.
struct FindCase {
  const char* name;
  std::string haystack;
  std::string needle;
  long start;
  bool ignore_case;
  long expected;
};

// Searching walks characters from the start position, so a match can begin only where a character
// begins. "search counts characters from its start": starting at byte 2 of B0 61, the 61 is read
// as a character of its own, so it is found at 2. In the near-miss case the match of 101 bytes
// ends at byte 5001, so it starts at 4901.
TEST(FindText, Table) {
  const FindCase cases[] = {
      {"plain", "abcabc", "bc", 1, false, 2},
      {"from a later start", "abcabc", "bc", 3, false, 5},
      {"start below 1 means 1", "abcabc", "ab", -7, false, 1},
      {"start past the end", "abc", "c", 4, false, -1},
      {"huge start", "abc", "a", std::numeric_limits<long>::max(), false, -1},
      {"missing", "abc", "x", 1, false, -1},
      {"empty needle finds nothing", "abc", "", 1, false, -1},
      {"needle longer than text", "ab", "abc", 1, false, -1},
      {"case differs", "id=5;", "ID=", 1, false, -1},
      {"case ignored", "id=5;", "ID=", 1, true, 1},
      {"ignored case folds ASCII only", "\xC4\xE3", "\xE4\xE3", 1, true, -1},
      {"never on a second byte", std::string(kLeadThenA), "a", 1, false, -1},
      {"found as its own character", std::string(kLeadThenA) + "a", "a", 1, false, 3},
      {"second byte skipped, ignoring case", std::string(kLeadThenA) + "A", "a", 1, true, 3},
      {"search counts characters from its start", std::string(kLeadThenA), "a", 2, false, 2},
      {"chinese needle", "x" + std::string(kZhong) + "y", std::string(kZhong), 1, false, 2},
      {"chinese needle not across characters", "\xB0\xD6\xD0\xA1", std::string(kZhong), 1, false,
       -1},
      {"lead byte at the very end", "ab\xB0", "\xB0", 1, false, 3},
      {"embedded zero is a byte", std::string("a\0b", 3), "b", 1, false, 3},
      {"many near misses before the match", std::string(5000, 'a') + "b",
       std::string(100, 'a') + "b", 1, false, 4901},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_text(c.haystack, c.needle, c.start, c.ignore_case), c.expected);
  }
}

// Bytes alone would match the needle at every second byte, yet each candidate lies inside a pair,
// so the result is -1. After 20000 pairs, 40000 bytes, the appended needle starts at byte 40001.
TEST(FindText, LongNeedleOverManyTrailCandidatesStaysCorrect) {
  // Every "a" of the haystack is a second byte; a real one stands only at the end.
  std::string hay;
  for (int i = 0; i < 20000; ++i) {
    hay += kLeadThenA;
  }
  const std::string needle = "a" + std::string(kLeadThenA) + std::string(kLeadThenA);
  EXPECT_EQ(find_text(hay, needle), -1);
  hay += needle;
  EXPECT_EQ(find_text(hay, needle), 40001);
}

// The text grows to at least 10 MiB, then gets the 5-byte marker. Its 1-based start is size - 5 +
// 1, which is size - 4.
TEST(FindText, TenMegabytesFindsTheMarkerAtTheEnd) {
  std::string hay;
  hay.reserve(10u << 20);
  while (hay.size() < (10u << 20)) {
    hay += "\xB5\xDA\xD2\xBB abc=1;";
  }
  hay += "[end]";
  EXPECT_EQ(find_text(hay, "[end]"), static_cast<long>(hay.size()) - 4);
}

struct ReplaceCase {
  const char* name;
  std::string text, from, to;
  bool ignore_case;
  std::string expected;
};

// Matches are replaced left to right without overlap, and replaced text is not searched again:
// "aaa" with "aa" gives "ba". The growing case shows a replacement containing the pattern's own
// characters is not searched again either.
TEST(ReplaceAll, Table) {
  const ReplaceCase cases[] = {
      {"every occurrence", "a-b-c", "-", "+", false, "a+b+c"},
      {"no overlap, left to right", "aaa", "aa", "b", false, "ba"},
      {"growing replacement", "\r\n\r\n", "\r\n", "{$}", false, "{$}{$}"},
      {"empty pattern leaves the text", "abc", "", "x", false, "abc"},
      {"not on a second byte", std::string(kLeadThenA) + "a", "a", "b", false,
       std::string(kLeadThenA) + "b"},
      {"ignoring case", "aAa", "a", "b", true, "bbb"},
      {"empty text", "", "a", "b", false, ""},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(replace_all(c.text, c.from, c.to, c.ignore_case), c.expected);
  }
}

struct SplitCase {
  const char* name;
  std::string text;
  std::string separator;
  std::vector<Text> expected;
};

// A final separator adds no empty piece, yet a lone "," yields one empty piece and empty text
// yields none. Separators are matched only at character starts, like find_text.
TEST(SplitText, Table) {
  const SplitCase cases[] = {
      {"plain", "a,b,c", ",", {"a", "b", "c"}},
      {"empty piece at the start", ",a", ",", {"", "a"}},
      {"empty piece between adjacent separators", "a,,b", ",", {"a", "", "b"}},
      {"no piece after a final separator", "a,b,", ",", {"a", "b"}},
      {"only a separator", ",", ",", {""}},
      {"empty text gives no pieces", "", ",", {}},
      {"no separator", "abc", ",", {"abc"}},
      {"separator never on a second byte",
       std::string(kLeadThenA) + "a",
       "a",
       {std::string(kLeadThenA)}},
      {"multi-byte separator", "1\r\n2\r\n", "\r\n", {"1", "2"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(split_text(c.text, c.separator), c.expected);
  }
}

// ASCII spaces and A1 A1 full-width spaces are trimmed only where the pair is a whole character.
// Other whitespace is kept. With three A1 bytes, the leading pair is a space and is trimmed, and
// the lone lead byte left at the end stays.
TEST(TrimSpaces, Table) {
  const struct {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"ascii spaces", "  ab c  ", "ab c"},
      {"full-width spaces", "\xA1\xA1 ab\xA1\xA1", "ab"},
      {"tabs and line breaks stay", "\t a \r\n", "\t a \r\n"},
      {"only spaces", " \xA1\xA1 ", ""},
      // B0 A1 then A1 A1: the last pair is a whole full-width space, the one before is not.
      {"full-width space after a character ending in A1", "\xB0\xA1\xA1\xA1", "\xB0\xA1"},
      // 81 A1 A1: the A1 A1 bytes straddle a character, so nothing is trimmed.
      {"A1 A1 bytes across characters", "\x81\xA1\xA1", "\x81\xA1\xA1"},
      {"lone lead byte at the end", "a\xA1", "a\xA1"},
      {"mixed trailing spaces", "\xD6\xD0\xA1\xA1 \xA1\xA1\xA1\xA1 ", "\xD6\xD0"},
      {"only A1 bytes, odd count", "\xA1\xA1\xA1", "\xA1"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trim_spaces(c.text), c.expected);
  }
}

// Lengths and positions are 1-based and clamped. A position of 0 counts as 1, so mid_part(t, 0, 2)
// is "ab". A position past the end gives empty text, even at the maximum long value.
TEST(Parts, LeftRightMidClampLengthsAndPositions) {
  const std::string t = "abcdef";
  EXPECT_EQ(left_part(t, 2), "ab");
  EXPECT_EQ(left_part(t, 0), "");
  EXPECT_EQ(left_part(t, -3), "");
  EXPECT_EQ(left_part(t, 99), "abcdef");
  EXPECT_EQ(right_part(t, 2), "ef");
  EXPECT_EQ(right_part(t, -1), "");
  EXPECT_EQ(right_part(t, std::numeric_limits<long>::max()), "abcdef");
  EXPECT_EQ(mid_part(t, 2, 3), "bcd");
  EXPECT_EQ(mid_part(t, 5, 99), "ef");
  EXPECT_EQ(mid_part(t, 0, 2), "ab");
  EXPECT_EQ(mid_part(t, 7, 1), "");
  EXPECT_EQ(mid_part(t, std::numeric_limits<long>::max(), 1), "");
  EXPECT_EQ(mid_part(t, 2, 0), "");
}

TEST(IgnoringCase, FoldsAsciiLettersOnly) {
  EXPECT_TRUE(equals_ignoring_case("Set-Cookie", "SET-cookie"));
  EXPECT_TRUE(equals_ignoring_case("", ""));
  EXPECT_FALSE(equals_ignoring_case("ab", "abc"));
  // Folding applies only to ASCII letters; these two bytes differ only in the 0x20 bit but are not
  // letters.
  EXPECT_FALSE(equals_ignoring_case("[", "{"));  // 5B and 7B differ by the case bit only
  EXPECT_FALSE(equals_ignoring_case("\xC4", "\xE4"));
  EXPECT_TRUE(starts_with_ignoring_case("LOCATION: /a", "Location: "));
  EXPECT_FALSE(starts_with_ignoring_case("Locatio", "Location"));
}

// Both overloads stop at the first zero byte and accept empty input.
TEST(TextFromBytes, StopsAtTheFirstZeroAndTakesEmptyBuffers) {
  EXPECT_EQ(text_from_bytes(Bytes{}), "");
  EXPECT_EQ(text_from_bytes(std::string_view{}), "");
  EXPECT_EQ(text_from_bytes(Bytes{'a', 0, 'b'}), "a");
  EXPECT_EQ(text_from_bytes(std::string_view("\xD6\xD0", 2)), kZhong);
}

}  // namespace
}  // namespace torvane::text
