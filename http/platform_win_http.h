// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "http/win_http_api.h"

namespace torvane::http {

// The platform's HTTP service behind web_request: WinHTTP itself on Windows, libcurl
// elsewhere. Each build links exactly one implementation.
std::unique_ptr<WinHttpApi> make_platform_win_http();

}  // namespace torvane::http
