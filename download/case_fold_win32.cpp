// SPDX-License-Identifier: MIT
// Letter case as the system maps it: the invariant upper case that file name comparisons use.
#include <windows.h>

#include <climits>
#include <string>

#include "download/case_fold.h"

namespace torvane::download {

std::string case_folded(std::string_view utf8) {
  // Empty input, and input too long for the int-sized Windows calls, comes back unchanged.
  if (utf8.empty() || utf8.size() > INT_MAX) return std::string(utf8);
  const int length = static_cast<int>(utf8.size());
  // Each conversion runs twice: first with no buffer to learn the size, then into a buffer of that
  // size. Any failure returns the input as it was, so names are then compared byte for byte.
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  if (units <= 0) return std::string(utf8);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), units);
  // The invariant locale's upper case does not depend on the user's language, so "école" and
  // "École" both map to "ÉCOLE" on every system.
  const int mapped = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), units,
                                   nullptr, 0, nullptr, nullptr, 0);
  if (mapped <= 0) return std::string(utf8);
  std::wstring upper(static_cast<std::size_t>(mapped), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), units, upper.data(), mapped,
                nullptr, nullptr, 0);
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, upper.data(), mapped, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string(utf8);
  std::string folded(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, upper.data(), mapped, folded.data(), size, nullptr, nullptr);
  return folded;
}

}  // namespace torvane::download
