// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the lock probe, a second process for the tests of file locks and of an archive shared by
// runs, is asked and answers.
//   file_lock_probe try PATH
//     tries to lock PATH once; the exit code says how it went
//   file_lock_probe add ARCHIVE READY PARTIES FIRST-LAST...
//     opens ARCHIVE, marks itself ready in the folder READY, waits until PARTIES probes are
//     ready there, then adds the lessons of course kProbeCourse in the ranges given, in order
// Paths go as hex of their UTF-8, which no code page changes on the way.
namespace torvane::download::probe {

enum Exit : int { kLocked = 0, kAdded = 0, kBusy = 1, kFailed = 2, kUsage = 3 };

inline constexpr std::string_view kProbeCourse = "1001";

inline std::string to_hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xf];
  }
  return hex;
}

inline std::optional<std::string> from_hex(std::string_view hex) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

}  // namespace torvane::download::probe
