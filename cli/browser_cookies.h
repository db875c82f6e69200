// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "http/cookie_store.h"

namespace torvane::cli {

// The domains whose cookies a run reads from the browser: the registrable part of the platform
// host (its video hosts lie under it) and of the --outline-url host, when given. Empty, which
// keeps every cookie, when the platform host cannot be told from what was given; the store
// still sends each cookie only to the hosts it belongs to.
std::vector<std::string> platform_cookie_domains(std::string_view platform_host,
                                                 std::string_view outline_url);

struct BrowserCookies {
  std::vector<http::StoredCookie> cookies;
  std::string error;  // for stderr after "--cookies-from-browser: "; never a cookie's value
};

// Firefox's live cookies for `domains` from the profile `profile` names (a name or folder;
// empty: the default profile), looked up under `roots`.
[[nodiscard]] BrowserCookies read_browser_cookies(std::string_view profile,
                                                  const std::vector<std::filesystem::path>& roots,
                                                  const std::vector<std::string>& domains,
                                                  std::int64_t now);

// The cookies of a cookies.txt and of the browser together: where both have a cookie of the
// same domain, path and name, the file's wins.
std::vector<http::StoredCookie> merge_cookie_sources(std::vector<http::StoredCookie> from_file,
                                                     std::vector<http::StoredCookie> from_browser);

}  // namespace torvane::cli
