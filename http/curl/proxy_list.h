// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace torvane::http {

// The proxy a named-proxy list gives for `scheme` ("http" or "https"): an entry
// "scheme=host:port" for that scheme wins over a plain "host:port", which serves every scheme.
// Entries are separated by ';' or spaces. Empty when none applies.
std::string proxy_for_scheme(std::string_view proxy_list, std::string_view scheme);

}  // namespace torvane::http
