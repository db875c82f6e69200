// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "http/request_failure.h"
#include "http/web_exchange.h"
#include "http/win_http_api.h"
#include "text/text_types.h"

namespace torvane::http {

using text::Bytes;
using text::Text;

// A response body is read up to this size; past it reading stops as after a read failure.
inline constexpr std::size_t kMaxResponseBytes = std::size_t{256} << 20;

// One synchronous HTTP request; gives the response text, or empty text on failure with the
// numbered message in `status_text`. Out parameters given as null are not asked for; a null
// `cookie_jar` means the caller supplied no jar, which is not the same as an empty one.
// `hit_limit`, past the seventeen, says whether reading stopped because the body went on past
// `kMaxResponseBytes` (which reads as a 713 too): trying again would only stop there again.
// `outcome`, past that, receives what the status text says as values: the failure, or the
// response's status code.
Text web_request(std::string_view url, int method = kGet, std::string_view body = {},
                 Text* cookie_jar = nullptr, Text* new_cookies = nullptr,
                 std::string_view extra_headers = {}, Text* response_headers = nullptr,
                 bool no_redirect = false, std::string_view user_name = {},
                 std::string_view password = {}, std::string_view proxy = {},
                 std::string_view proxy_user = {}, std::string_view proxy_password = {},
                 int timeout_seconds = 0, Text* location = nullptr, Text* status_text = nullptr,
                 Bytes* response_bytes = nullptr, bool* hit_limit = nullptr,
                 RequestOutcome* outcome = nullptr);

// The same request over a given HTTP service, so tests can make any of its calls fail.
Text web_request(WinHttpApi& api, std::string_view url, int method = kGet,
                 std::string_view body = {}, Text* cookie_jar = nullptr,
                 Text* new_cookies = nullptr, std::string_view extra_headers = {},
                 Text* response_headers = nullptr, bool no_redirect = false,
                 std::string_view user_name = {}, std::string_view password = {},
                 std::string_view proxy = {}, std::string_view proxy_user = {},
                 std::string_view proxy_password = {}, int timeout_seconds = 0,
                 Text* location = nullptr, Text* status_text = nullptr,
                 Bytes* response_bytes = nullptr, bool* hit_limit = nullptr,
                 RequestOutcome* outcome = nullptr);

// A plain GET as `web_request(url)` with `timeout_seconds` makes it, whose whole exchange is
// bounded too, not only each silence: once `total` has passed, the request is closed and the
// call ends as a silent server makes it end (712 before the headers are in, 713 after). A
// `proxy` given ("host:port") carries the request, with its credentials when given.
Text bounded_get(std::string_view url, int timeout_seconds, std::chrono::milliseconds total,
                 Text* status_text = nullptr, Bytes* response_bytes = nullptr,
                 std::string_view proxy = {}, std::string_view proxy_user = {},
                 std::string_view proxy_password = {}, RequestOutcome* outcome = nullptr);

}  // namespace torvane::http
