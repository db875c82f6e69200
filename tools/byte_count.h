// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace torvane::tools {

// A count of bytes as the command line writes it: digits, optionally followed by K, M or G
// (KiB, MiB, GiB; either case). Nothing for anything else, zero, or more than `max`.
[[nodiscard]] std::optional<std::uint64_t> parse_byte_count(std::string_view text,
                                                            std::uint64_t max);

}  // namespace torvane::tools
