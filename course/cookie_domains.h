// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvane::course {

// The domains whose cookies are read from a browser for the platform: the registrable part of
// the platform host (its video hosts lie under it) and of the outline address's host, when
// given. Empty, which keeps every cookie, when the platform host cannot be told from what was
// given; the jar still sends each cookie only to the hosts it belongs to.
std::vector<std::string> platform_cookie_domains(std::string_view platform_host,
                                                 std::string_view outline_url);

}  // namespace torvane::course
