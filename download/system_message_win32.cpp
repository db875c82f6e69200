// SPDX-License-Identifier: MIT
#include "download/system_message_win32.h"

#include <windows.h>

#include "download/long_path_win32.h"

#if !defined(_WIN32)
#error "system_message_win32.cpp is for Windows only"
#endif

namespace torvane::download {

std::string system_message(unsigned long error) {
  wchar_t* message = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its pointer through the cast
  // address, so it has to be released with LocalFree.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::wstring text = length > 0 && message != nullptr ? std::wstring(message, length) : L"";
  LocalFree(message);
  // Trailing CR, LF, spaces and full stops are trimmed, so "Access is denied.\r\n" becomes "Access
  // is denied".
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  if (text.empty()) return "system error " + std::to_string(error);
  return utf8_from_wide(text);
}

}  // namespace torvane::download
