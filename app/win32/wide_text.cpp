// SPDX-License-Identifier: MIT
#include "app/win32/wide_text.h"

#include <windows.h>

#include "text/codepage.h"

namespace torvane::win32 {

// wchar_t is one UTF-16 code unit on Windows, so the code units copy across as they are.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

// The core's gbk_to_u16 does the conversion, and each char16_t unit is widened to wchar_t with its
// value unchanged.
std::wstring wide(std::string_view gbk_text) {
  const std::u16string units = text::gbk_to_u16(gbk_text);
  return std::wstring(units.begin(), units.end());
}

// The units are narrowed the same way, and the conversion to GBK is left to u16_to_gbk.
text::Text gbk(std::wstring_view wide_text) {
  const std::u16string units(wide_text.begin(), wide_text.end());
  return text::u16_to_gbk(units);
}

std::wstring wide_from_utf8(std::string_view utf8) {
  // Empty input returns at once, because MultiByteToWideChar fails on a zero length.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // Two passes: the call with no buffer gives the length in UTF-16 units, and the second call
  // fills the string. The explicit size means the view needs no terminating null and none is
  // added.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, result.data(), length);
  return result;
}

std::string utf8_from_wide(std::wstring_view wide_text) {
  // Empty input returns at once, as above, and then the same two-pass measuring and filling is
  // done toward UTF-8.
  if (wide_text.empty()) return {};
  const int size = static_cast<int>(wide_text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide_text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide_text.data(), size, result.data(), length, nullptr, nullptr);
  return result;
}

}  // namespace torvane::win32
