// SPDX-License-Identifier: MIT
#include "tools/byte_range.h"

#include <gtest/gtest.h>

#include "tools/byte_count.h"

namespace torvane::tools {
namespace {

using Kind = RangeAnswer::Kind;

// Each row pairs a Range header, or none, and a body size with the expected answer. Only one
// well-formed bytes range gives part or unsatisfiable; anything else falls back to the whole body.
// Example: "bytes=-10" of 1000 is a suffix range, so first is 1000 - 10 = 990 and length is 10.
TEST(ByteRange, AnswersOneRangeAndIgnoresWhatIsNoSingleByteRange) {
  // A 5 GiB body puts offsets past 2^32, so the row starting at 4294967296 fails if an offset is
  // held in 32 bits.
  constexpr std::uint64_t k5GiB = std::uint64_t{5} << 30;
  const struct {
    std::optional<std::string_view> header;
    std::uint64_t total;
    Kind kind;
    std::uint64_t first;
    std::uint64_t length;
  } cases[] = {
      {std::nullopt, 1000, Kind::whole, 0, 0},
      {"bytes=0-", 1000, Kind::part, 0, 1000},
      {"bytes=100-", 1000, Kind::part, 100, 900},
      {"bytes=100-199", 1000, Kind::part, 100, 100},
      {"bytes=999-", 1000, Kind::part, 999, 1},
      {"bytes=999-999", 1000, Kind::part, 999, 1},
      {"bytes=990-5000", 1000, Kind::part, 990, 10},  // the end is cut to the body
      {"bytes=-10", 1000, Kind::part, 990, 10},
      {"bytes=-5000", 1000, Kind::part, 0, 1000},
      {" bytes=5-9 ", 1000, Kind::part, 5, 5},
      {"bytes=4294967296-", k5GiB, Kind::part, 4294967296, k5GiB - 4294967296},
      {"bytes=1000-", 1000, Kind::unsatisfiable, 0, 0},
      {"bytes=5000-6000", 1000, Kind::unsatisfiable, 0, 0},
      {"bytes=99999999999999999999999-", 1000, Kind::unsatisfiable, 0, 0},
      {"bytes=0-", 0, Kind::unsatisfiable, 0, 0},
      {"bytes=-0", 1000, Kind::unsatisfiable, 0, 0},
      {"bytes=200-100", 1000, Kind::whole, 0, 0},
      {"bytes=0-1,5-6", 1000, Kind::whole, 0, 0},
      {"items=0-10", 1000, Kind::whole, 0, 0},
      {"bytes=abc-", 1000, Kind::whole, 0, 0},
      {"bytes=1-x", 1000, Kind::whole, 0, 0},
      {"bytes=-", 1000, Kind::whole, 0, 0},
      {"bytes=10", 1000, Kind::whole, 0, 0},
      {"", 1000, Kind::whole, 0, 0},
  };
  for (const auto& c : cases) {
    // The trace labels a failure with its header and size; "(none)" stands for the absent header.
    SCOPED_TRACE(std::string(c.header.value_or("(none)")) + " of " + std::to_string(c.total));
    const RangeAnswer answer = answer_range(c.header, c.total);
    EXPECT_EQ(answer.kind, c.kind);
    // Whole and unsatisfiable rows carry zeros that are not compared; only part answers check
    // first and length.
    if (c.kind != Kind::part) continue;
    EXPECT_EQ(answer.first, c.first);
    EXPECT_EQ(answer.length, c.length);
  }
}

// The cases expect digits with an optional K, M or G in either case, counted in powers of 1024,
// and a result from one up to the maximum. Zero, signs, fractions, spaces, two-letter or other
// suffixes and overflowing digits give nullopt. Example: "1024G" is 1024 << 30 = 1 << 40, exactly
// kMax, so it is accepted; "1025G" is over.
TEST(ByteCount, ReadsDigitsWithABinarySuffix) {
  // The maximum here is 1 TiB, which lets the row at the limit and the one just above it be
  // tested.
  constexpr std::uint64_t kMax = std::uint64_t{1} << 40;
  const struct {
    std::string_view text;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"1", 1},
      {"1000", 1000},
      {"64K", 64 * 1024},
      {"64k", 64 * 1024},
      {"512M", std::uint64_t{512} << 20},
      {"5G", std::uint64_t{5} << 30},
      {"1024G", kMax},
      {"1025G", std::nullopt},  // over the maximum
      {"99999999999999999999", std::nullopt},
      {"0", std::nullopt},
      {"0M", std::nullopt},
      {"", std::nullopt},
      {"M", std::nullopt},
      {"-1", std::nullopt},
      {"1.5M", std::nullopt},
      {"10KB", std::nullopt},
      {"10T", std::nullopt},
      {" 10", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_byte_count(c.text, kMax), c.bytes);
  }
}

}  // namespace
}  // namespace torvane::tools
