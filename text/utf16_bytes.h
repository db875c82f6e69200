// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "text/text_types.h"

// UTF-16 held as bytes, low byte first, as both code page layers take and give it.
namespace torvane::text::utf16_bytes {

// The units up to the first zero unit.
std::u16string_view before_zero(std::u16string_view units);

// The units of a little-endian UTF-16 buffer, up to its first zero unit; an odd last byte is
// not part of any unit.
std::u16string units_of(const Bytes& utf16);

// The units as bytes, low byte first, with a zero unit after them when asked.
Bytes bytes_of(std::u16string_view units, bool with_terminator);

}  // namespace torvane::text::utf16_bytes
