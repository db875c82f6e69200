// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::text {

// The system's text: bytes in code page 936 (GBK). A text ends at its first zero byte; the
// routines that make a text from raw bytes stop there. Empty and absent text are the same.
using Text = std::string;

// A counted byte buffer: HTTP bodies, UTF-16 code units, decoded Base64.
using Bytes = std::vector<std::uint8_t>;

// The part of `text` before its first zero byte, as a view into it.
constexpr std::string_view before_zero(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

// The part of `bytes` before the first zero byte, as text.
Text text_from_bytes(std::string_view bytes);
Text text_from_bytes(const Bytes& bytes);

// True when the byte starts a two-byte GBK character.
constexpr bool is_gbk_lead_byte(unsigned char byte) { return byte >= 0x80; }

}  // namespace torvane::text
