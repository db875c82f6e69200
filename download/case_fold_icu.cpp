// SPDX-License-Identifier: MIT
// Letter case from ICU's character properties.
#include "download/case_fold.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace torvane::download {

std::string case_folded(std::string_view utf8) {
  std::string folded;
  folded.reserve(utf8.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const auto length = static_cast<std::int32_t>(utf8.size());
  std::int32_t next = 0;
  while (next < length) {
    const std::int32_t start = next;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    if (c < 0) {  // not UTF-8: the bytes stand for themselves
      folded.append(
          utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(next - start)));
      continue;
    }
    // Upper case first, as Windows compares; folding then joins what upper case leaves apart
    // (the Kelvin sign and 'k', say).
    c = u_foldCase(u_toupper(c), U_FOLD_CASE_DEFAULT);
    std::uint8_t encoded[U8_MAX_LENGTH];
    std::int32_t size = 0;
    U8_APPEND_UNSAFE(encoded, size, c);  // a valid code point, and room for any
    folded.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
  }
  return folded;
}

}  // namespace torvane::download
