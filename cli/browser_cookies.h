// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "http/cookie_store.h"

namespace torvane::cli {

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
