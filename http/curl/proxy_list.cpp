// SPDX-License-Identifier: MIT
#include "http/curl/proxy_list.h"

namespace torvane::http {

// Either separator ends an entry, so "a; b" yields an empty entry between them, which is skipped.
std::string proxy_for_scheme(std::string_view proxy_list, std::string_view scheme) {
  std::string any;
  while (!proxy_list.empty()) {
    const std::size_t end = proxy_list.find_first_of("; ");
    const std::string_view entry = proxy_list.substr(0, end);
    proxy_list = end == std::string_view::npos ? std::string_view() : proxy_list.substr(end + 1);
    if (entry.empty()) continue;
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
      // Only the first plain entry is kept as the fallback, and a later entry naming the scheme
      // still wins by returning early.
      if (any.empty()) any = entry;
    } else if (entry.substr(0, equals) == scheme) {
      return std::string(entry.substr(equals + 1));
    }
  }
  return any;
}

}  // namespace torvane::http
