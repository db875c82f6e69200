// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace torvane::tools {

// The part of a body of `total` bytes that a request's Range header asks for.
struct RangeAnswer {
  enum class Kind {
    whole,          // no usable Range header: 200 with the whole body
    part,           // 206 with bytes first..first+length-1
    unsatisfiable,  // 416: the range starts at or past the end
  };
  Kind kind = Kind::whole;
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};

// Reads one "bytes=N-", "bytes=N-M" or "bytes=-S" (the last S bytes) range. A header that is no
// such single range (another unit, several ranges, M before N, not numbers) is ignored, as a
// server may: the whole body is answered. An end past the body is cut to the body.
RangeAnswer answer_range(std::optional<std::string_view> range_header, std::uint64_t total);

}  // namespace torvane::tools
