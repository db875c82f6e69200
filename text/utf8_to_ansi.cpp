// SPDX-License-Identifier: MIT
#include <cstddef>

#include "text/codepage.h"

namespace torvane::text {

namespace {

// A large page goes through UTF-16 a stretch at a time, so only the result and one stretch
// are held, never the whole page in UTF-16.
constexpr std::size_t kStretchSize = 64 * 1024;

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// A stretch ends before a byte that begins a character, so each stretch converts alone as it
// would within the whole text. A run of continuation bytes longer than any character holds
// belongs to no character before it, so such a run may be cut as well.
std::size_t stretch_end(std::string_view utf8, std::size_t target) {
  std::size_t end = target;
  while (end < utf8.size() && is_continuation(utf8[end]) &&
         !(is_continuation(utf8[end - 1]) && is_continuation(utf8[end - 2]) &&
           is_continuation(utf8[end - 3]))) {
    ++end;
  }
  return end;
}

}  // namespace

Text utf8_to_ansi(std::string_view utf8) {
  utf8 = before_zero(utf8);
  Text out;
  out.reserve(utf8.size());  // no character takes more bytes in GBK than in UTF-8
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t end =
        utf8.size() - pos <= kStretchSize ? utf8.size() : stretch_end(utf8, pos + kStretchSize);
    out += utf16_to_text(text_to_utf16(utf8.substr(pos, end - pos), kCodePageUtf8), kCodePageGbk);
    pos = end;
  }
  return out;
}

}  // namespace torvane::text
