// SPDX-License-Identifier: MIT
#include "http/registrable_domain.h"

#include <array>

namespace torvane::http {
namespace {

// Second-level labels under which a country's registry hands out names (sina.com.cn).
constexpr std::array<std::string_view, 8> kCountrySecondLevels{"com", "net", "org", "gov",
                                                               "edu", "ac",  "co",  "gen"};

bool is_ip_address(std::string_view host) {
  return host.find(':') != std::string_view::npos ||
         host.find_first_not_of("0123456789.") == std::string_view::npos;
}

}  // namespace

std::string registrable_domain(std::string_view host) {
  std::string name(host);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  while (!name.empty() && name.back() == '.') name.pop_back();
  if (name.empty() || is_ip_address(name)) return name;
  const std::size_t last = name.rfind('.');
  if (last == std::string::npos || last == 0) return name;
  const std::size_t second = name.rfind('.', last - 1);
  if (second == std::string::npos) return name;
  const std::string_view top = std::string_view(name).substr(last + 1);
  const std::string_view middle = std::string_view(name).substr(second + 1, last - second - 1);
  bool country_level = false;
  if (top.size() == 2) {
    for (const std::string_view label : kCountrySecondLevels) country_level |= middle == label;
  }
  // "a.b.example.org": the top "org" is not two letters long, so the last two labels "example.org"
  // come back.
  if (!country_level) return name.substr(second + 1);
  if (second == 0) return name;
  const std::size_t third = name.rfind('.', second - 1);
  return third == std::string::npos ? name : name.substr(third + 1);
}

}  // namespace torvane::http
