// SPDX-License-Identifier: MIT
#include "course/cookie_domains.h"

#include "http/cookie_store.h"
#include "http/registrable_domain.h"

namespace torvane::course {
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

}  // namespace torvane::course
