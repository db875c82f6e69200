// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace torvane::http {

// The part of a host name a site registers, lower case: the last two labels, or three where the
// last two are a country's second level such as com.cn or co.uk. An IP address, or a name of
// one or two labels, comes back whole.
std::string registrable_domain(std::string_view host);

}  // namespace torvane::http
