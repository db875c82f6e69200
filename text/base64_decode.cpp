// SPDX-License-Identifier: MIT
#include "text/base64_decode.h"

#include <array>
#include <cstddef>

#include "runtime/pending_events.h"
#include "text/gbk_text.h"

namespace torvane::text {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Digit value of each byte, or -1 for a byte outside the alphabet.
constexpr std::array<int, 256> make_digit_table() {
  std::array<int, 256> table{};
  for (int& digit : table) {
    digit = -1;
  }
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  }
  table[0] = 0;
  return table;
}
constexpr std::array<int, 256> kDigit = make_digit_table();

// Drops ASCII spaces and whole full-width spaces; a two-byte character otherwise stays whole.
Text remove_spaces(std::string_view text) {
  Text out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ') {
      ++i;
    } else if (c >= 0x80) {
      const std::size_t width = i + 1 < text.size() ? 2 : 1;
      if (!(width == 2 && c == 0xA1 && static_cast<unsigned char>(text[i + 1]) == 0xA1)) {
        out.append(text.substr(i, width));
      }
      i += width;
    } else {
      out.push_back(text[i]);
      ++i;
    }
  }
  return out;
}

}  // namespace

Bytes base64_decode(std::string_view text, bool strip_trailing_zeros) {
  const Text clean = replace_all(remove_spaces(before_zero(text)), "\r\n", "");
  const std::size_t groups = (clean.size() + 3) / 4;
  Bytes out;
  out.reserve(groups * 3);
  // The slots carry over from one group to the next: a group that stops early reuses them.
  std::array<unsigned, 4> slot{};
  int last_stop = 0;  // position (1 to 4) at which the last group stopped, 0 when it ran through
  for (std::size_t g = 0; g < groups; ++g) {
    last_stop = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const std::size_t pos = g * 4 + j;
      const auto byte = pos < clean.size() ? static_cast<unsigned char>(clean[pos]) : 0U;
      const int digit = kDigit[byte];
      if (digit < 0) {
        slot[j] = byte;
        last_stop = static_cast<int>(j) + 1;
        break;
      }
      slot[j] = static_cast<unsigned>(digit);
    }
    out.push_back(static_cast<std::uint8_t>(((slot[0] << 2) | (slot[1] >> 4)) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(((slot[1] << 4) | (slot[2] >> 2)) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(((slot[2] << 6) | slot[3]) & 0xFF));
    runtime::process_pending_events();
  }
  if (last_stop > 0) {
    const std::size_t drop = static_cast<std::size_t>(5 - last_stop);
    out.resize(out.size() > drop ? out.size() - drop : 0);
  }
  if (strip_trailing_zeros) {
    while (!out.empty() && out.back() == 0) {
      out.pop_back();
    }
  }
  return out;
}

}  // namespace torvane::text
