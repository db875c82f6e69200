// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The HTTP service that web_request drives, shaped call by call after the Windows HTTP
// Services it was written for. Texts crossing this border are UTF-16.
namespace torvane::http {

// Something a call opened: a session, a connection or a request. Closed by `close_handle`.
class HttpObject {
 public:
  virtual ~HttpObject() = default;
};
using HttpHandle = HttpObject*;

inline constexpr int kSchemeHttp = 1;
inline constexpr int kSchemeHttps = 2;

// The parts of an absolute URL; `path` and `extra` (the query and anything after it) are
// each empty when the URL has none.
struct UrlParts {
  int scheme = kSchemeHttp;
  std::u16string host;
  std::uint16_t port = 0;
  std::u16string path;
  std::u16string extra;
};

enum class AccessType : std::uint32_t { kNoProxy = 1, kNamedProxy = 3 };
enum class AuthTarget : std::uint32_t { kServer = 0, kProxy = 1 };

// The time allowed for all of a response's headers to arrive, in milliseconds, however they
// trickle in; the time-outs of `set_timeouts` bound single silences only.
inline constexpr std::uint32_t kOptionReceiveResponseTimeout = 7;
inline constexpr std::uint32_t kOptionDisableFeature = 63;
inline constexpr std::uint32_t kOptionEnableFeature = 79;
inline constexpr std::uint32_t kDisableCookies = 1;
inline constexpr std::uint32_t kDisableRedirects = 2;
inline constexpr std::uint32_t kEnableSslRevocation = 1;

class WinHttpApi {
 public:
  virtual ~WinHttpApi() = default;

  virtual bool check_platform() = 0;
  // Fails on an empty URL, one without a scheme, or a scheme other than http and https.
  virtual std::optional<UrlParts> crack_url(std::u16string_view url) = 0;
  // `proxy_name` is "host:port" for every request or "http=host:port" for http requests only.
  virtual HttpHandle open_session(AccessType access, std::u16string_view proxy_name) = 0;
  virtual HttpHandle connect(HttpHandle session, std::u16string_view host, std::uint16_t port) = 0;
  virtual HttpHandle open_request(HttpHandle connection, std::u16string_view verb,
                                  std::u16string_view object_name, bool secure) = 0;
  // May be called again after sending; the new values bound the waits still to come.
  virtual bool set_timeouts(HttpHandle request, int resolve_ms, int connect_ms, int send_ms,
                            int receive_ms) = 0;
  // Basic credentials for the server or the proxy.
  virtual bool set_credentials(HttpHandle request, AuthTarget target, std::u16string_view user,
                               std::u16string_view password) = 0;
  virtual bool set_option(HttpHandle request, std::uint32_t option, std::uint32_t value) = 0;
  // Once `*cancel` turns true, the request's waits (connecting, sending, the headers, the body)
  // end within a fraction of a second and fail, and so does every later call on it but
  // `close_handle`. The flag must outlive the request; null takes it away.
  virtual void set_cancel_flag(HttpHandle request, const std::atomic<bool>* cancel) = 0;
  // Header lines separated by CRLF, each added or replacing one of the same name.
  virtual bool add_request_headers(HttpHandle request, std::u16string_view headers) = 0;
  virtual bool send_request(HttpHandle request, std::span<const std::uint8_t> body) = 0;
  // True once the headers of the final response have arrived.
  virtual bool receive_response(HttpHandle request) = 0;
  // Blocks until body bytes can be read; `available` is 0 at the end of the body.
  virtual bool query_data_available(HttpHandle request, std::uint32_t& available) = 0;
  virtual bool read_data(HttpHandle request, std::span<std::uint8_t> buffer,
                         std::uint32_t& read) = 0;
  // All response headers as UTF-16 text, status line first, lines ended by CRLF, with a
  // terminating zero unit. With `buffer` null or `size_bytes` too small it fails and sets
  // `size_bytes` to the size needed.
  virtual bool query_raw_headers(HttpHandle request, void* buffer, std::uint32_t& size_bytes) = 0;
  // The body size the response announced, as a hint for reserving memory; 0 when unknown.
  virtual std::uint64_t expected_body_size(HttpHandle request) = 0;
  // Null is allowed and ignored.
  virtual void close_handle(HttpHandle handle) = 0;
};

}  // namespace torvane::http
