// SPDX-License-Identifier: MIT
#include "cli/browser_cookies.h"

#include <algorithm>

#include "http/firefox_cookies.h"
#include "http/firefox_profiles.h"
#include "http/registrable_domain.h"

namespace torvane::cli {
namespace {

// The host of HOST, HOST:PORT or [IPv6]:PORT.
std::string_view host_of(std::string_view host_and_port) {
  if (host_and_port.starts_with('[')) {
    const std::size_t close = host_and_port.find(']');
    return close == std::string_view::npos ? std::string_view()
                                           : host_and_port.substr(1, close - 1);
  }
  return host_and_port.substr(0, host_and_port.find(':'));
}

}  // namespace

std::vector<std::string> platform_cookie_domains(std::string_view platform_host,
                                                 std::string_view outline_url) {
  const std::string platform = http::registrable_domain(host_of(platform_host));
  if (platform.empty()) return {};
  std::vector<std::string> domains{platform};
  if (const auto target = http::cookie_target(outline_url)) {
    std::string outline_host = target->host;
    if (outline_host.starts_with('[') && outline_host.ends_with(']')) {
      outline_host = outline_host.substr(1, outline_host.size() - 2);
    }
    const std::string outline = http::registrable_domain(outline_host);
    if (!outline.empty() && outline != platform) domains.push_back(outline);
  }
  return domains;
}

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
