// SPDX-License-Identifier: MIT
#include "cli/browser_cookies.h"

#include <algorithm>

#include "http/firefox_cookies.h"
#include "http/firefox_profiles.h"

namespace torvane::cli {

BrowserCookies read_browser_cookies(std::string_view profile,
                                    const std::vector<std::filesystem::path>& roots,
                                    const std::vector<std::string>& domains, std::int64_t now) {
  const http::FoundProfile found = http::find_firefox_profile(profile, roots);
  if (found.folder.empty()) return BrowserCookies{{}, found.error};
  http::FirefoxCookies read = http::read_firefox_cookies(found.folder, domains, now);
  return BrowserCookies{std::move(read.cookies), std::move(read.error)};
}

std::vector<http::StoredCookie> merge_cookie_sources(std::vector<http::StoredCookie> from_file,
                                                     std::vector<http::StoredCookie> from_browser) {
  for (http::StoredCookie& cookie : from_browser) {
    const bool clash =
        std::any_of(from_file.begin(), from_file.end(), [&](const http::StoredCookie& kept) {
          return kept.domain == cookie.domain && kept.path == cookie.path &&
                 kept.name == cookie.name;
        });
    if (!clash) from_file.push_back(std::move(cookie));
  }
  return from_file;
}

}  // namespace torvane::cli
