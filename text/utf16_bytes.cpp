// SPDX-License-Identifier: MIT
#include "text/utf16_bytes.h"

#include <cstdint>

namespace torvane::text::utf16_bytes {

std::u16string_view before_zero(std::u16string_view units) {
  return units.substr(0, units.find(u'\0'));
}

std::u16string units_of(const Bytes& utf16) {
  // Integer division drops an odd last byte, so 5 bytes give 2 units.
  std::u16string units(utf16.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    // Byte 2i is the low half and byte 2i+1 the high half, so bytes 41 00 give u'A'.
    units[i] = static_cast<char16_t>(utf16[2 * i] | (utf16[2 * i + 1] << 8));
  }
  // Cuts the string at its first zero unit.
  units.resize(before_zero(units).size());
  return units;
}

Bytes bytes_of(std::u16string_view units, bool with_terminator) {
  Bytes out;
  // The extra 2 bytes leave room for the optional zero terminator.
  out.reserve(units.size() * 2 + 2);
  for (const char16_t unit : units) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  if (with_terminator) {
    out.push_back(0);
    out.push_back(0);
  }
  return out;
}

}  // namespace torvane::text::utf16_bytes
