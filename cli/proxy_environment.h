// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "course/fetch_options.h"

namespace torvane::cli {

using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The proxies the environment names: http_proxy, https_proxy and no_proxy, each in lower or
// upper case (lower case first). A value may be "host:port" or "http://host:port/", with
// "user:password@" before the host. A proxy of another scheme cannot be used and is reported in
// `warning`.
course::ProxySettings proxy_from_environment(const Environment& environment, std::string& warning);

}  // namespace torvane::cli
