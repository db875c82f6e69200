// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

#include "http/win_http_api.h"

namespace torvane::http {

// Splits an absolute http or https URL into its parts; the port is the scheme's default when
// the URL names none. Nothing for an empty URL, a missing or other scheme, an empty host or
// a port that is not a number from 1 to 65535.
std::optional<UrlParts> crack_http_url(std::u16string_view url);

}  // namespace torvane::http
