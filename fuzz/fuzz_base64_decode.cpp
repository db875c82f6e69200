// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/base64_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto decoded = torvane::text::base64_decode(text);
  const auto stripped = torvane::text::base64_decode(text, true);
  // Three bytes per group of four at most, and stripping only removes zeros from the end.
  if (decoded.size() > (size + 3) / 4 * 3 || stripped.size() > decoded.size() ||
      !std::equal(stripped.begin(), stripped.end(), decoded.begin())) {
    std::abort();
  }
  return 0;
}
