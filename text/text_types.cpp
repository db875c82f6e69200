// SPDX-License-Identifier: MIT
#include "text/text_types.h"

#include <cstring>

namespace torvane::text {

Text text_from_bytes(std::string_view bytes) {
  // memchr must not see the null pointer of an empty buffer.
  if (bytes.empty()) {
    return {};
  }
  const void* zero = std::memchr(bytes.data(), 0, bytes.size());
  if (zero == nullptr) {
    return Text(bytes);
  }
  return Text(bytes.data(), static_cast<const char*>(zero) - bytes.data());
}

Text text_from_bytes(const Bytes& bytes) {
  return text_from_bytes(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace torvane::text
