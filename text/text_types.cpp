// SPDX-License-Identifier: MIT
#include "text/text_types.h"

namespace torvane::text {

Text text_from_bytes(std::string_view bytes) { return Text(before_zero(bytes)); }

Text text_from_bytes(const Bytes& bytes) {
  // Views the buffer as chars without copying; the overload above then stops at the first zero
  // byte.
  return text_from_bytes(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace torvane::text
