// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "http/request_failure.h"
#include "http/web_exchange.h"
#include "http/win_http_api.h"
#include "text/text_types.h"

namespace torvane::http {

using text::Bytes;
using text::Text;

// What one request came to. Decisions read `outcome`; `status_text` is for people.
struct WebResponse {
  RequestOutcome outcome;
  // The status code and reason of the response ("200 OK"), or the numbered message of the
  // failure; a read failure's message stays rather than the status line. Empty when the call
  // neither failed nor could read the response headers.
  Text status_text;
  // The raw response headers, status line first. Nothing when they could not be read: the
  // cookies, the Location target and the body are then left empty too.
  std::optional<Text> headers;
  Text text;    // the response text; empty on failure
  Bytes bytes;  // the body as received, when the request kept its bytes
  // The pairs of the Set-Cookie lines, joined by "; " (without spaces once merged into a jar).
  Text new_cookies;
  // The jar the request supplied, with the new cookies merged in once the headers were read;
  // nothing when it supplied none.
  std::optional<Text> cookie_jar;
  std::optional<Text> location;  // the value of the last Location line, when there was one
  // Reading stopped because the body went on past the request's body limit (the outcome is a
  // read failure too): trying again would only stop there again.
  bool hit_limit = false;
};

// One synchronous HTTP request as `request` describes it.
[[nodiscard]] WebResponse web_request(const ExchangeRequest& request);
// The same request over a given HTTP service, so tests can make any of its calls fail.
[[nodiscard]] WebResponse web_request(WinHttpApi& api, const ExchangeRequest& request);

// One synchronous HTTP request; gives the response text, or empty text on failure with the
// numbered message in `status_text`. Out parameters given as null are not asked for; a null
// `cookie_jar` means the caller supplied no jar, which is not the same as an empty one. Out
// parameters the call does not reach keep what they held; `new_cookies` is appended to.
Text web_request(std::string_view url, int method = kGet, std::string_view body = {},
                 Text* cookie_jar = nullptr, Text* new_cookies = nullptr,
                 std::string_view extra_headers = {}, Text* response_headers = nullptr,
                 bool no_redirect = false, std::string_view user_name = {},
                 std::string_view password = {}, std::string_view proxy = {},
                 std::string_view proxy_user = {}, std::string_view proxy_password = {},
                 int timeout_seconds = 0, Text* location = nullptr, Text* status_text = nullptr,
                 Bytes* response_bytes = nullptr);

// The same request over a given HTTP service.
Text web_request(WinHttpApi& api, std::string_view url, int method = kGet,
                 std::string_view body = {}, Text* cookie_jar = nullptr,
                 Text* new_cookies = nullptr, std::string_view extra_headers = {},
                 Text* response_headers = nullptr, bool no_redirect = false,
                 std::string_view user_name = {}, std::string_view password = {},
                 std::string_view proxy = {}, std::string_view proxy_user = {},
                 std::string_view proxy_password = {}, int timeout_seconds = 0,
                 Text* location = nullptr, Text* status_text = nullptr,
                 Bytes* response_bytes = nullptr);

// A plain GET with `timeout_seconds`, whose whole exchange is bounded too, not only each
// silence: once `total` has passed, the request is closed and the call ends as a silent server
// makes it end (712 before the headers are in, 713 after). A `proxy` given ("host:port")
// carries the request, with its credentials when given. The body's bytes are kept.
[[nodiscard]] WebResponse bounded_get(std::string_view url, int timeout_seconds,
                                      std::chrono::milliseconds total, std::string_view proxy = {},
                                      std::string_view proxy_user = {},
                                      std::string_view proxy_password = {});

}  // namespace torvane::http
