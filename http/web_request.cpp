// SPDX-License-Identifier: MIT
#include "http/web_request.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http/cookies.h"
#include "http/decode_response.h"
#include "http/platform_win_http.h"
#include "http/response_body.h"
#include "http/web_exchange.h"
#include "runtime/com_init.h"
#include "runtime/pending_events.h"
#include "text/codepage.h"
#include "text/gbk_text.h"
#include "text/regex_object.h"
#include "text/text_between.h"

namespace torvane::http {
namespace {

using Clock = std::chrono::steady_clock;

// The character set is looked for in this many bytes at the start of the text.
constexpr std::size_t kCharsetSearchBytes = 1024;

// After these failures the call returns at once, without letting the window process events.
bool returns_at_once(RequestFailure failure) {
  return failure == RequestFailure::kNoHttpService ||
         failure == RequestFailure::kCredentialsRefused ||
         failure == RequestFailure::kCookieOptionRefused ||
         failure == RequestFailure::kRedirectOptionRefused;
}

// The character set the start of the body declares, when it is one to decode from.
std::optional<Text> declared_charset(const ResponseBody& received) {
  text::RegexObject regex;
  return charset_to_decode(text::before_zero(received.head(kCharsetSearchBytes)), regex);
}

// The text is the body up to its first zero byte, or the body decoded from the character set
// it declares, held to the body limit. The body is handed on block by block, and the bytes
// asked for are built before the text, so a large answer is never held more often than the
// results need. `decoding` is the decoding begun while the body arrived, if any. The
// initialisation taken for the decoding ends here, before the common exit.
Text response_text(ResponseBody& received, Bytes* response_bytes,
                   std::optional<BodyDecoder>& decoding, std::size_t limit) {
  const runtime::ComInit com;  // held once more around the decoding
  Text response;
  if (decoding) {
    received.drain([&decoding](std::string_view block) { decoding->add(block); });
    response = decoding->finish();
    runtime::process_pending_events();
    return response;
  }
  const std::optional<Text> charset = declared_charset(received);
  if (response_bytes != nullptr) {
    Bytes bytes = received.take_bytes();
    if (charset) {
      BodyDecoder decoder(*charset, limit);
      decoder.reserve(bytes.size());
      decoder.add(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      response = decoder.finish();
    } else {
      response = text::text_from_bytes(bytes);
    }
    *response_bytes = std::move(bytes);
  } else if (charset) {
    BodyDecoder decoder(*charset, limit);
    decoder.reserve(received.size());
    received.drain([&decoder](std::string_view block) { decoder.add(block); });
    response = decoder.finish();
  } else {
    response = received.take_text();
  }
  runtime::process_pending_events();
  return response;
}

// What the body reading came to.
struct BodyRead {
  bool failed = false;
  bool hit_limit = false;
};

// The body, to its end or to the first failure; past the limit reading stops as after a
// failure, so an endless body cannot exhaust memory. Without the bytes asked for, a body in a
// declared character set is decoded as it arrives, once its start is in: each filled block is
// decoded and let go, so a body whose text grows as it decodes (Latin-1 into GBK) is never
// held whole beside its text.
BodyRead read_body(WebExchange& exchange, ResponseBody& received, const ExchangeRequest& request,
                   std::optional<BodyDecoder>& decoding) {
  const std::size_t limit = request.body_limit;
  received.expect(exchange.expected_body_size());
  bool charset_looked_for = request.keep_bytes;
  for (;;) {
    const std::optional<std::uint32_t> available = exchange.wait_for_body();
    if (!available) return {.failed = true};
    if (*available < 1) return {};
    const std::size_t total = received.size();
    if (total >= limit) return {.failed = true, .hit_limit = true};
    const std::optional<std::uint32_t> read =
        exchange.read_body(received.room(std::min<std::size_t>(*available, limit - total)));
    received.commit(read.value_or(0));
    if (!read) return {.failed = true};
    if (*read == 0) return {};
    if (!charset_looked_for && received.size() >= kCharsetSearchBytes) {
      charset_looked_for = true;
      const std::optional<Text> charset = declared_charset(received);
      if (charset) decoding.emplace(*charset, limit);
    }
    if (decoding) {
      received.drain_filled([&decoding](std::string_view block) { decoding->add(block); });
    }
  }
}

// The request itself, over one exchange. The Set-Cookie pairs are appended to `cookies`, which
// becomes the response's `new_cookies`.
WebResponse run_request(WinHttpApi& api, const ExchangeRequest& request, Text cookies) {
  // The thread's COM-style initialisation is held for the whole call.
  const runtime::ComInit com;
  WebResponse response;
  response.new_cookies = std::move(cookies);
  if (request.cookie_jar != nullptr) response.cookie_jar = *request.cookie_jar;
  WebExchange exchange(api);
  const auto set_failure = [&](RequestFailure failure) {
    response.status_text = Text(failure_message(failure));
    response.outcome.failure = failure;
  };
  // The common exit closes the handles and lets the window process its events.
  const auto finish = [&]() -> WebResponse {
    exchange.close();
    runtime::process_pending_events();
    return std::move(response);
  };

  const RequestFailure failure = exchange.open(request);
  if (failure != RequestFailure::kNone) {
    set_failure(failure);
    if (!returns_at_once(failure)) return finish();
    exchange.close();
    return response;
  }

  ResponseBody received;
  std::optional<BodyDecoder> decoding;
  const BodyRead body = read_body(exchange, received, request, decoding);
  response.hit_limit = body.hit_limit;
  if (body.failed) set_failure(RequestFailure::kReadFailed);

  const std::optional<Text>& headers = exchange.headers();
  if (!headers) return finish();
  response.headers = *headers;

  // A read failure stays visible instead of being covered by the status line.
  if (!body.failed) {
    const long line_end = text::find_text(*headers, "\r\n", 10);
    response.status_text = text::mid_part(*headers, 10, line_end - 10);
  }
  response.outcome.status_code = exchange.status_code();

  Text& new_cookies = response.new_cookies;
  bool cookies_added = false;
  for (const Text& line : text::split_text(*headers, "\r\n")) {
    if (text::find_text(line, "Set-Cookie") > 0) {
      const Text pair = text::find_text(line, ";") > 0
                            ? text::text_between(line, "Set-Cookie:", ";")
                            : text::replace_all(line, "Set-Cookie:", "", true);
      // A pair that holds a line break or zero byte would carry it into a later Cookie line.
      if (pair.find_first_of(std::string_view("\r\n\0", 3)) == Text::npos) {
        new_cookies += text::trim_spaces(pair);
        new_cookies += "; ";
        cookies_added = true;
      }
    }
    if (text::starts_with_ignoring_case(line, "Location: ")) response.location = line.substr(10);
    runtime::process_pending_events();
  }
  // Only the separator this call appended is taken off again.
  if (cookies_added) new_cookies.resize(new_cookies.size() > 2 ? new_cookies.size() - 2 : 0);
  if (response.cookie_jar) (void)merge_cookies(*response.cookie_jar, new_cookies);

  response.text = response_text(received, request.keep_bytes ? &response.bytes : nullptr, decoding,
                                request.body_limit);
  return finish();
}

}  // namespace

WebResponse web_request(WinHttpApi& api, const ExchangeRequest& request) {
  return run_request(api, request, Text());
}

WebResponse web_request(const ExchangeRequest& request) {
  const std::unique_ptr<WinHttpApi> api = make_platform_win_http();
  return web_request(*api, request);
}

Text web_request(WinHttpApi& api, std::string_view url, int method, std::string_view body,
                 Text* cookie_jar, Text* new_cookies, std::string_view extra_headers,
                 Text* response_headers, bool no_redirect, std::string_view user_name,
                 std::string_view password, std::string_view proxy, std::string_view proxy_user,
                 std::string_view proxy_password, int timeout_seconds, Text* location,
                 Text* status_text, Bytes* response_bytes) {
  const ExchangeRequest request{.url = url,
                                .method = method,
                                .body = body,
                                .cookie_jar = cookie_jar,
                                .extra_headers = extra_headers,
                                .no_redirect = no_redirect,
                                .user_name = user_name,
                                .password = password,
                                .proxy = proxy,
                                .proxy_user = proxy_user,
                                .proxy_password = proxy_password,
                                .timeout_seconds = timeout_seconds,
                                .keep_bytes = response_bytes != nullptr};
  // What the caller's `new_cookies` holds is kept in front of the pairs, and merged with them.
  WebResponse response =
      run_request(api, request, new_cookies != nullptr ? std::move(*new_cookies) : Text());
  if (new_cookies != nullptr) *new_cookies = std::move(response.new_cookies);
  // Each out parameter is written only where the call got as far as filling it.
  if (status_text != nullptr &&
      (response.outcome.failure != RequestFailure::kNone || response.headers)) {
    *status_text = std::move(response.status_text);
  }
  if (response.headers) {
    if (cookie_jar != nullptr) *cookie_jar = std::move(*response.cookie_jar);
    if (response_headers != nullptr) *response_headers = std::move(*response.headers);
    if (response_bytes != nullptr) *response_bytes = std::move(response.bytes);
  }
  if (location != nullptr && response.location) *location = std::move(*response.location);
  return std::move(response.text);
}

Text web_request(std::string_view url, int method, std::string_view body, Text* cookie_jar,
                 Text* new_cookies, std::string_view extra_headers, Text* response_headers,
                 bool no_redirect, std::string_view user_name, std::string_view password,
                 std::string_view proxy, std::string_view proxy_user,
                 std::string_view proxy_password, int timeout_seconds, Text* location,
                 Text* status_text, Bytes* response_bytes) {
  const std::unique_ptr<WinHttpApi> api = make_platform_win_http();
  return web_request(*api, url, method, body, cookie_jar, new_cookies, extra_headers,
                     response_headers, no_redirect, user_name, password, proxy, proxy_user,
                     proxy_password, timeout_seconds, location, status_text, response_bytes);
}

WebResponse bounded_get(std::string_view url, int timeout_seconds, std::chrono::milliseconds total,
                        std::string_view proxy, std::string_view proxy_user,
                        std::string_view proxy_password) {
  return web_request({.url = url,
                      .proxy = proxy,
                      .proxy_user = proxy_user,
                      .proxy_password = proxy_password,
                      .timeout_seconds = timeout_seconds,
                      .deadline = Clock::now() + total,
                      .keep_bytes = true});
}

}  // namespace torvane::http
