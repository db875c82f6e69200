// SPDX-License-Identifier: MIT
#include "download/long_path_win32.h"

#include <windows.h>

#if !defined(_WIN32)
#error "long_path_win32.cpp is for Windows only"
#endif

namespace torvane::download {

std::wstring wide_from_utf8(std::string_view text) {
  if (text.empty()) return {};
  // The first call, with no buffer, returns the UTF-16 unit count, and the second fills a string
  // of that size. A count of 0 gives an empty string.
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
  }
  return wide;
}

std::string utf8_from_wide(std::wstring_view text) {
  if (text.empty()) return {};
  // The same two-call sizing, from UTF-16 to UTF-8 bytes.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                        bytes, nullptr, nullptr);
  }
  return narrow;
}

std::wstring long_path(std::string_view utf8_path) {
  std::wstring wide = wide_from_utf8(utf8_path);
  // Slashes are turned first, so both the prefix checks and the system calls see '\' only.
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  // A prefixed path is passed to the file system untouched, so it is not made full here either.
  if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  // Asked with no buffer, it returns the size including the terminating zero. The second call
  // returns the length without it. Any failure returns the path unprefixed.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return wide;
  full.resize(length);
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
  // A UNC path "\\server\share\x" becomes "\\?\UNC\server\share\x", dropping its two leading
  // backslashes.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace torvane::download
