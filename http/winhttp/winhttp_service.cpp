// SPDX-License-Identifier: MIT
// The one file that sees WinHTTP's header: it clashes with the other Internet header.
#include "http/platform_win_http.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace torvane::http {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "WinHTTP strings are UTF-16");

// How often a wait with a cancel flag looks at it.
constexpr DWORD kCancelPollMs = 100;
constexpr DWORD kNotifications =
    WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES;

// A session or a connection handle, closed when the object goes.
struct WinHttpObject final : HttpObject {
  explicit WinHttpObject(HINTERNET opened) : handle(opened) {}
  ~WinHttpObject() override { WinHttpCloseHandle(handle); }
  WinHttpObject(const WinHttpObject&) = delete;
  WinHttpObject& operator=(const WinHttpObject&) = delete;
  HINTERNET handle;
};

struct EventCloser {
  void operator()(HANDLE event) const { CloseHandle(event); }
};
using Event = std::unique_ptr<void, EventCloser>;

Event manual_reset_event() { return Event(CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

// A request of an asynchronous session, used as if it were synchronous: each call that waits
// on the network is started, then waited for here until WinHTTP reports its completion from
// one of its own threads. A pending asynchronous call is the one WinHTTP lets another party end
// by closing the request handle; so a cancel flag, looked at while waiting, ends any wait at
// once, and the handle is closed exactly once, by the thread that uses it, after which no
// call reaches WinHTTP with it.
class AsyncRequest final : public HttpObject {
 public:
  // Null when the request or what it needs could not be had.
  static AsyncRequest* open(HINTERNET connection, const std::wstring& verb,
                            const std::wstring& object_name, DWORD flags);
  ~AsyncRequest() override { close(); }
  AsyncRequest(const AsyncRequest&) = delete;
  AsyncRequest& operator=(const AsyncRequest&) = delete;

  // Null once closed, which every WinHTTP call refuses.
  HINTERNET handle() const { return closed_ ? nullptr : handle_; }
  void set_cancel_flag(const std::atomic<bool>* cancel) { cancel_ = cancel; }
  // WinHTTP may read the request body until the response headers are in or the handle is
  // closed, so the request keeps its own copy.
  std::uint8_t* keep_body(std::span<const std::uint8_t> body) {
    body_.assign(body.begin(), body.end());
    return body_.data();
  }

  // Starts one call through `start` and waits for its completion; true when it succeeded,
  // with `value` the byte count it reported.
  template <typename Start>
  bool complete(Start start, DWORD& value);

 private:
  AsyncRequest(HINTERNET handle, Event finished, Event closing)
      : handle_(handle), finished_(std::move(finished)), closing_(std::move(closing)) {}

  static void CALLBACK on_status(HINTERNET handle, DWORD_PTR context, DWORD status, void* info,
                                 DWORD length);
  void finish(bool succeeded, DWORD value);
  bool cancelled() const { return cancel_ != nullptr && cancel_->load(); }
  void close();

  HINTERNET handle_;
  Event finished_;  // set when the pending call completed
  Event closing_;   // set by the handle's last callback
  bool reports_closing_ = false;
  bool closed_ = false;
  const std::atomic<bool>* cancel_ = nullptr;
  std::vector<std::uint8_t> body_;
  // Written by the callback before it sets `finished_`.
  bool succeeded_ = false;
  DWORD value_ = 0;
};

AsyncRequest* AsyncRequest::open(HINTERNET connection, const std::wstring& verb,
                                 const std::wstring& object_name, DWORD flags) {
  Event finished = manual_reset_event();
  Event closing = manual_reset_event();
  if (!finished || !closing) return nullptr;
  HINTERNET handle = WinHttpOpenRequest(connection, verb.c_str(), object_name.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
  if (handle == nullptr) return nullptr;
  auto* request = new (std::nothrow) AsyncRequest(handle, std::move(finished), std::move(closing));
  if (request == nullptr) {
    WinHttpCloseHandle(handle);
    return nullptr;
  }
  // The closing callback, the last one, comes only for a handle that has a context.
  auto context = reinterpret_cast<DWORD_PTR>(request);
  if (WinHttpSetStatusCallback(handle, &AsyncRequest::on_status, kNotifications, 0) ==
          WINHTTP_INVALID_STATUS_CALLBACK ||
      !WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context))) {
    delete request;
    return nullptr;
  }
  request->reports_closing_ = true;
  return request;
}

template <typename Start>
bool AsyncRequest::complete(Start start, DWORD& value) {
  value = 0;
  if (closed_ || cancelled()) return false;
  ResetEvent(finished_.get());
  // A call that fails at once reports nothing later; one that succeeds may have completed
  // already, on this thread, before it returned.
  if (!start(handle_, reinterpret_cast<DWORD_PTR>(this))) return false;
  // Without a flag the call's own time-outs end the wait.
  const DWORD slice = cancel_ != nullptr ? kCancelPollMs : INFINITE;
  for (;;) {
    const DWORD waited = WaitForSingleObject(finished_.get(), slice);
    if (waited == WAIT_OBJECT_0) break;
    if (waited != WAIT_TIMEOUT || cancelled()) {
      close();
      return false;
    }
  }
  value = value_;
  return succeeded_;
}

void AsyncRequest::finish(bool succeeded, DWORD value) {
  succeeded_ = succeeded;
  value_ = value;
  SetEvent(finished_.get());
}

void CALLBACK AsyncRequest::on_status(HINTERNET, DWORD_PTR context, DWORD status, void* info,
                                      DWORD length) {
  auto* request = reinterpret_cast<AsyncRequest*>(context);
  if (request == nullptr) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      request->finish(true, 0);
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      request->finish(true, *static_cast<const DWORD*>(info));
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      request->finish(true, length);
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      request->finish(false, 0);
      break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      // The object may be gone as soon as this is set; nothing of it is touched afterwards.
      SetEvent(request->closing_.get());
      break;
    default:
      break;
  }
}

void AsyncRequest::close() {
  if (closed_) return;
  closed_ = true;
  // A call still pending completes, with an error, before the closing callback; until that
  // comes WinHTTP may still write into the caller's buffer and use this object.
  if (WinHttpCloseHandle(handle_) && reports_closing_) {
    WaitForSingleObject(closing_.get(), INFINITE);
  }
}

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
    if (async == nullptr || body.size() > std::numeric_limits<DWORD>::max()) return false;
    const auto length = static_cast<DWORD>(body.size());
    void* data = body.empty() ? WINHTTP_NO_REQUEST_DATA : async->keep_body(body);
    DWORD ignored = 0;
    return async->complete(
        [&](HINTERNET handle, DWORD_PTR context) {
          // The context given here replaces the handle's own, so it is the same one.
          return WinHttpSendRequest(handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, data, length, length,
                                    context) != FALSE;
        },
        ignored);
  }

  bool receive_response(HttpHandle request) override {
    AsyncRequest* async = as_request(request);
    DWORD ignored = 0;
    return async != nullptr && async->complete(
                                   [](HINTERNET handle, DWORD_PTR) {
                                     return WinHttpReceiveResponse(handle, nullptr) != FALSE;
                                   },
                                   ignored);
  }

  // In asynchronous mode the counts come only through the callback; the out-parameters of
  // these calls must be null.
  bool query_data_available(HttpHandle request, std::uint32_t& available) override {
    available = 0;
    AsyncRequest* async = as_request(request);
    DWORD count = 0;
    if (async == nullptr || !async->complete(
                                [](HINTERNET handle, DWORD_PTR) {
                                  return WinHttpQueryDataAvailable(handle, nullptr) != FALSE;
                                },
                                count)) {
      return false;
    }
    available = count;
    return true;
  }

  bool read_data(HttpHandle request, std::span<std::uint8_t> buffer, std::uint32_t& read) override {
    read = 0;
    AsyncRequest* async = as_request(request);
    const auto size =
        static_cast<DWORD>(std::min<std::size_t>(buffer.size(), std::numeric_limits<DWORD>::max()));
    DWORD count = 0;
    if (async == nullptr || !async->complete(
                                [&](HINTERNET handle, DWORD_PTR) {
                                  return WinHttpReadData(handle, buffer.data(), size, nullptr) !=
                                         FALSE;
                                },
                                count)) {
      return false;
    }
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
