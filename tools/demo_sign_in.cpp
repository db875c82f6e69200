// SPDX-License-Identifier: MIT
#include "tools/demo_sign_in.h"

#include <random>

namespace torvane::tools {

// Splits the Cookie header at each ';', drops the leading spaces of each item, and returns what
// follows the first '=' of the first item whose name matches exactly. For "a=1; demo_session=x"
// and name "demo_session" it gives "x". A missing header is treated as empty and gives nothing.
// The view points into the request.
std::optional<std::string_view> request_cookie(const HttpRequest& request, std::string_view name) {
  std::string_view rest = request.header("Cookie").value_or("");
  while (!rest.empty()) {
    const std::size_t end = rest.find(';');
    std::string_view item = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    const std::size_t equals = item.find('=');
    if (equals != std::string_view::npos && item.substr(0, equals) == name) {
      return item.substr(equals + 1);
    }
  }
  return std::nullopt;
}

bool has_session(const HttpRequest& request) {
  return request_cookie(request, kSessionCookieName) ==
         std::optional<std::string_view>(kSessionCookieValue);
}

std::string demo_cookies_txt(std::string_view base_url) {
  std::string_view host = base_url.substr(
      base_url.find("://") == std::string_view::npos ? 0 : base_url.find("://") + 3);
  host = host.substr(0, host.find('/'));
  if (host.starts_with('[')) {
    host = host.substr(0, host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return "# Netscape HTTP Cookie File\n" + std::string(host) + "\tFALSE\t/\tFALSE\t0\t" +
         std::string(kSessionCookieName) + "\t" + std::string(kSessionCookieValue) + "\n";
}

std::string demo_cookie_header() {
  return std::string(kSessionCookieName) + "=" + std::string(kSessionCookieValue);
}

// A "t" followed by 16 hex digits from std::random_device.
std::string new_lesson_token() {
  std::random_device random;
  std::string token = "t";
  constexpr std::string_view kDigits = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) token += kDigits[random() % kDigits.size()];
  return token;
}

}  // namespace torvane::tools
