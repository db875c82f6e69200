// SPDX-License-Identifier: MIT
#include "text/terminal_text.h"

#include "text/codepage.h"

namespace torvane::text {

// Converts to UTF-8 first, so the control-character scan below works on UTF-8 bytes.
std::string terminal_text(std::string_view gbk) { return terminal_text_utf8(gbk_to_utf8(gbk)); }

std::string terminal_text_utf8(std::string_view utf8) {
  std::string safe;
  safe.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    // Multi-byte characters pass unchanged, since all their bytes are 0x80 or more.
    if (byte < 0x20 || byte == 0x7F) {
      safe += '?';
    } else if (byte == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80) {
      safe += '?';  // a C1 control, U+0080 to U+009F
      // Skips the second byte, so the pair C2 85 (U+0085) gives one '?', not '?' plus a stray
      // byte.
      ++i;
    } else {
      safe += utf8[i];
    }
  }
  return safe;
}

}  // namespace torvane::text
