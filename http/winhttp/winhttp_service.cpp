// SPDX-License-Identifier: MIT
// Only the files of this folder see WinHTTP's header: it clashes with the other Internet header.
#include "http/platform_win_http.h"

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <limits>
#include <memory>
#include <string>

#include "http/winhttp/async_request.h"

namespace torvane::http {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "WinHTTP strings are UTF-16");

// A session or a connection handle, closed when the object goes.
struct WinHttpObject final : HttpObject {
  explicit WinHttpObject(HINTERNET opened) : handle(opened) {}
  ~WinHttpObject() override { WinHttpCloseHandle(handle); }
  WinHttpObject(const WinHttpObject&) = delete;
  WinHttpObject& operator=(const WinHttpObject&) = delete;
  HINTERNET handle;
};

HINTERNET raw(HttpHandle handle) {
  const auto* object = dynamic_cast<const WinHttpObject*>(handle);
  return object != nullptr ? object->handle : nullptr;
}

AsyncRequest* as_request(HttpHandle handle) { return dynamic_cast<AsyncRequest*>(handle); }

HINTERNET request_handle(HttpHandle handle) {
  const AsyncRequest* request = as_request(handle);
  return request != nullptr ? request->handle() : nullptr;
}

HttpHandle wrap(HINTERNET opened) {
  if (opened == nullptr) return nullptr;
  auto* object = new (std::nothrow) WinHttpObject(opened);
  if (object == nullptr) WinHttpCloseHandle(opened);
  return object;
}

// A Content-Length value as a number; 0 when it is not one or does not fit in 64 bits.
std::uint64_t body_size_from(std::u16string_view digits) {
  while (!digits.empty() && digits.front() == u' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == u' ') digits.remove_suffix(1);
  if (digits.empty()) return 0;
  std::uint64_t size = 0;
  for (const char16_t digit : digits) {
    if (digit < u'0' || digit > u'9') return 0;
    const auto value = static_cast<std::uint64_t>(digit - u'0');
    if (size > (std::numeric_limits<std::uint64_t>::max() - value) / 10) return 0;
    size = size * 10 + value;
  }
  return size;
}

// A zero-terminated copy for the calls that take one.
std::wstring wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::u16string u16(const wchar_t* text, DWORD length) {
  return text == nullptr ? std::u16string() : std::u16string(text, text + length);
}

// The HTTP service on Windows: each call is the WinHTTP function of the same name, given what
// the caller passed, with WinHTTP's own redirects, cookies, proxies and TLS. Sessions are
// asynchronous so that a cancel can end a request's waits; each call still returns only once
// done.
class WinHttpService final : public WinHttpApi {
 public:
  bool check_platform() override { return WinHttpCheckPlatform() != FALSE; }

  std::optional<UrlParts> crack_url(std::u16string_view url) override {
    const std::wstring source = wide(url);
    URL_COMPONENTS components{};
    components.dwStructSize = sizeof(components);
    // Lengths of -1 ask for pointers into the URL rather than copies.
    components.dwSchemeLength = static_cast<DWORD>(-1);
    components.dwHostNameLength = static_cast<DWORD>(-1);
    components.dwUrlPathLength = static_cast<DWORD>(-1);
    components.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(source.c_str(), 0, 0, &components)) return std::nullopt;
    UrlParts parts;
    parts.scheme = components.nScheme == INTERNET_SCHEME_HTTPS ? kSchemeHttps : kSchemeHttp;
    parts.host = u16(components.lpszHostName, components.dwHostNameLength);
    parts.port = components.nPort;
    parts.path = u16(components.lpszUrlPath, components.dwUrlPathLength);
    parts.extra = u16(components.lpszExtraInfo, components.dwExtraInfoLength);
    return parts;
  }

  HttpHandle open_session(AccessType access, std::u16string_view proxy_name) override {
    const std::wstring proxy = wide(proxy_name);
    const bool named = access == AccessType::kNamedProxy;
    return wrap(WinHttpOpen(nullptr, static_cast<DWORD>(access),
                            named ? proxy.c_str() : WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                            WINHTTP_FLAG_ASYNC));
  }

  HttpHandle connect(HttpHandle session, std::u16string_view host, std::uint16_t port) override {
    return wrap(WinHttpConnect(raw(session), wide(host).c_str(), port, 0));
  }

  HttpHandle open_request(HttpHandle connection, std::u16string_view verb,
                          std::u16string_view object_name, bool secure) override {
    return AsyncRequest::open(raw(connection), wide(verb), wide(object_name),
                              secure ? WINHTTP_FLAG_SECURE : 0);
  }

  bool set_timeouts(HttpHandle request, int resolve_ms, int connect_ms, int send_ms,
                    int receive_ms) override {
    return WinHttpSetTimeouts(request_handle(request), resolve_ms, connect_ms, send_ms,
                              receive_ms) != FALSE;
  }

  void set_cancel_flag(HttpHandle request, const std::atomic<bool>* cancel) override {
    if (AsyncRequest* async = as_request(request)) async->set_cancel_flag(cancel);
  }

  bool set_credentials(HttpHandle request, AuthTarget target, std::u16string_view user,
                       std::u16string_view password) override {
    return WinHttpSetCredentials(request_handle(request), static_cast<DWORD>(target),
                                 WINHTTP_AUTH_SCHEME_BASIC, wide(user).c_str(),
                                 wide(password).c_str(), nullptr) != FALSE;
  }

  bool set_option(HttpHandle request, std::uint32_t option, std::uint32_t value) override {
    DWORD data = value;
    return WinHttpSetOption(request_handle(request), option, &data, sizeof(data)) != FALSE;
  }

  bool add_request_headers(HttpHandle request, std::u16string_view headers) override {
    if (headers.size() > std::numeric_limits<DWORD>::max() / 2) return false;
    const std::wstring block = wide(headers);
    return WinHttpAddRequestHeaders(request_handle(request), block.c_str(),
                                    static_cast<DWORD>(block.size()),
                                    WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE) != FALSE;
  }

  bool send_request(HttpHandle request, std::span<const std::uint8_t> body) override {
    AsyncRequest* async = as_request(request);
    return async != nullptr && async->send(body);
  }

  bool receive_response(HttpHandle request) override {
    AsyncRequest* async = as_request(request);
    return async != nullptr && async->receive_response();
  }

  bool query_data_available(HttpHandle request, std::uint32_t& available) override {
    available = 0;
    AsyncRequest* async = as_request(request);
    DWORD count = 0;
    if (async == nullptr || !async->query_data_available(count)) return false;
    available = count;
    return true;
  }

  bool read_data(HttpHandle request, std::span<std::uint8_t> buffer, std::uint32_t& read) override {
    read = 0;
    AsyncRequest* async = as_request(request);
    DWORD count = 0;
    if (async == nullptr || !async->read(buffer, count)) return false;
    read = count;
    return true;
  }

  bool query_raw_headers(HttpHandle request, void* buffer, std::uint32_t& size_bytes) override {
    DWORD size = buffer != nullptr ? size_bytes : 0;
    const bool ok = WinHttpQueryHeaders(request_handle(request), WINHTTP_QUERY_RAW_HEADERS_CRLF,
                                        WINHTTP_HEADER_NAME_BY_INDEX,
                                        buffer != nullptr ? buffer : WINHTTP_NO_OUTPUT_BUFFER,
                                        &size, WINHTTP_NO_HEADER_INDEX) != FALSE;
    size_bytes = size;
    return ok;
  }

  // Read as text: the number form of the query is 32 bits wide, and a body may be larger.
  std::uint64_t expected_body_size(HttpHandle request) override {
    wchar_t digits[32] = {};
    DWORD size = sizeof(digits);
    if (!WinHttpQueryHeaders(request_handle(request), WINHTTP_QUERY_CONTENT_LENGTH,
                             WINHTTP_HEADER_NAME_BY_INDEX, digits, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
      return 0;
    }
    return body_size_from(
        std::u16string_view(reinterpret_cast<const char16_t*>(digits), size / sizeof(wchar_t)));
  }

  void close_handle(HttpHandle handle) override { delete handle; }
};

}  // namespace

std::unique_ptr<WinHttpApi> make_platform_win_http() { return std::make_unique<WinHttpService>(); }

}  // namespace torvane::http
