// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "http/request_failure.h"
#include "http/win_http_api.h"
#include "text/text_types.h"

namespace torvane::http {

enum Method : int { kGet = 0, kPost = 1, kHead = 2, kPut = 3 };

// A response body is read up to this size by default; past it reading stops as after a read
// failure.
inline constexpr std::size_t kMaxResponseBytes = std::size_t{256} << 20;

// What one exchange sends and how. Texts are GBK and end at their first zero byte.
struct ExchangeRequest {
  std::string_view url{};
  int method = kGet;  // GET for any number outside the four
  std::string_view body{};
  // Null: the caller keeps no jar, and the service keeps no cookies of its own either.
  const text::Text* cookie_jar = nullptr;
  std::string_view extra_headers{};
  bool no_redirect = false;
  std::string_view user_name{};
  std::string_view password{};
  std::string_view proxy{};  // "host:port"
  std::string_view proxy_user{};
  std::string_view proxy_password{};
  int timeout_seconds = 0;  // 0 or less: 30 s
  // When given, every wait is cut to the time left before it, and the whole exchange ends there.
  std::optional<std::chrono::steady_clock::time_point> deadline{};
  // When given and it turns true (from any thread), the exchange ends soon at whatever it
  // waits on: `open` gives `kCancelled`, the body calls give nothing. Must outlive the exchange.
  const std::atomic<bool>* cancel = nullptr;

  // How `web_request` reads the body; an exchange read piece by piece leaves them aside.
  // Past `body_limit` bytes reading stops as after a read failure, and the text is held to it.
  std::size_t body_limit = kMaxResponseBytes;
  bool keep_bytes = false;  // the body's bytes as received, besides its text
};

// One request and its response over an HTTP service: `open` sends the request and waits for
// the response headers; the body is then read piece by piece. The exchange owns its session,
// connection and request, and closes them (request first) on `close` or when it goes.
class WebExchange {
 public:
  explicit WebExchange(WinHttpApi& api) : api_(api) {}
  ~WebExchange() { close(); }
  WebExchange(const WebExchange&) = delete;
  WebExchange& operator=(const WebExchange&) = delete;

  // Sends the request and waits for the final response's headers; the failure of the first
  // step that failed, `kCancelled` once the cancel flag was seen, or `kNone`. Called once.
  RequestFailure open(const ExchangeRequest& request);

  // Waits until body bytes can be read and gives how many, 0 at the end of the body; nothing
  // when the wait failed, the deadline passed or the exchange was cancelled.
  std::optional<std::uint32_t> wait_for_body();
  // Reads up to `room.size()` body bytes into `room` and gives how many; nothing on failure.
  std::optional<std::uint32_t> read_body(std::span<std::uint8_t> room);
  // The body size the response announced, 0 when it announced none.
  std::uint64_t expected_body_size();

  // The response headers as GBK text, status line first, each line ended by CRLF, with every
  // "Set-Cookie" name written in that letter case; nothing when they cannot be had.
  const std::optional<text::Text>& headers();
  // The status code of the status line; 0 without one.
  int status_code();
  // The value of the first header named `name` (in any letter case), without the spaces
  // around it; nothing when there is none.
  std::optional<text::Text> header(std::string_view name);

  // True once a call saw the cancel flag set: the exchange ended for that, not for the network.
  bool cancelled() const { return cancelled_; }

  void close();

 private:
  RequestFailure send_and_receive(const ExchangeRequest& request);
  // Latches `cancelled_` when the flag is set, and gives it.
  bool cancel_seen();

  WinHttpApi& api_;
  HttpHandle session_ = nullptr;
  HttpHandle connection_ = nullptr;
  HttpHandle request_ = nullptr;
  int timeout_ms_ = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  const std::atomic<bool>* cancel_ = nullptr;
  bool cancelled_ = false;
  bool headers_queried_ = false;
  std::optional<text::Text> headers_;
};

}  // namespace torvane::http
