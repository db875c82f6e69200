// SPDX-License-Identifier: MIT
#include "cli/proxy_environment.h"

namespace torvane::cli {
namespace {

std::string variable(const Environment& environment, std::string_view lower,
                     std::string_view upper) {
  // Lower case is looked up first; a variable that is set but empty counts as unset, so the
  // upper-case name is tried next.
  for (const std::string_view name : {lower, upper}) {
    if (std::optional<std::string> value = environment(name); value && !value->empty()) {
      return *value;
    }
  }
  return {};
}

// "http://user:pw@host:port/" as the request engine takes it: "user:pw@host:port".
std::string proxy_address(std::string value, std::string_view name, std::string& warning) {
  const std::size_t scheme_end = value.find("://");
  if (scheme_end != std::string::npos) {
    std::string scheme = value.substr(0, scheme_end);
    for (char& c : scheme) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (scheme != "http") {
      warning += "the " + std::string(name) + " proxy (" + scheme +
                 "://) is not an HTTP proxy and is not used\n";
      // An empty result leaves this proxy unset, while the warning names it.
      return {};
    }
    value.erase(0, scheme_end + 3);
  }
  value = value.substr(0, value.find('/'));
  return value;
}

}  // namespace

course::ProxySettings proxy_from_environment(const Environment& environment, std::string& warning) {
  course::ProxySettings proxy;
  // An empty Environment function yields no proxies.
  if (!environment) return proxy;
  proxy.http = proxy_address(variable(environment, "http_proxy", "HTTP_PROXY"), "http", warning);
  proxy.https =
      proxy_address(variable(environment, "https_proxy", "HTTPS_PROXY"), "https", warning);
  proxy.no_proxy = variable(environment, "no_proxy", "NO_PROXY");
  return proxy;
}

}  // namespace torvane::cli
