// SPDX-License-Identifier: MIT
#include "http/web_request.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http/cookies.h"
#include "http/decode_response.h"
#include "http/platform_win_http.h"
#include "http/request_headers.h"
#include "http/response_body.h"
#include "text/codepage.h"
#include "text/com_init.h"
#include "text/gbk_text.h"
#include "text/pending_events.h"
#include "text/regex_object.h"
#include "text/text_between.h"

namespace torvane::http {
namespace {

// The numbered messages, GBK text.
constexpr std::string_view kMessage700 =  // 700 当前系统不支持WinHttp服务!
    "700 \xB5\xB1\xC7\xB0\xCF\xB5\xCD\xB3\xB2\xBB\xD6\xA7\xB3\xD6WinHttp\xB7\xFE\xCE\xF1!";
constexpr std::string_view kMessage701 =  // 701 解析URL地址失败!
    "701 \xBD\xE2\xCE\xF6URL\xB5\xD8\xD6\xB7\xCA\xA7\xB0\xDC!";
constexpr std::string_view kMessage702 =  // 702 创建WinHttp会话失败!
    "702 \xB4\xB4\xBD\xA8WinHttp\xBB\xE1\xBB\xB0\xCA\xA7\xB0\xDC!";
constexpr std::string_view kMessage703 =  // 703 创建WinHttp连接失败!
    "703 \xB4\xB4\xBD\xA8WinHttp\xC1\xAC\xBD\xD3\xCA\xA7\xB0\xDC!";
constexpr std::string_view kMessage704 =  // 704 创建WinHttp请求失败!
    "704 \xB4\xB4\xBD\xA8WinHttp\xC7\xEB\xC7\xF3\xCA\xA7\xB0\xDC!";
constexpr std::string_view kMessage705 =  // 705 设置超时时间失败!
    "705 \xC9\xE8\xD6\xC3\xB3\xAC\xCA\xB1\xCA\xB1\xBC\xE4\xCA\xA7\xB0\xDC!";
constexpr std::string_view kMessage707 =  // 707 设置代理凭证失败!
    "707 \xC9\xE8\xD6\xC3\xB4\xFA\xC0\xED\xC6\xBE\xD6\xA4\xCA\xA7\xB0\xDC!";
constexpr std::string_view kMessage708 =  // 708 禁止自动设置Cookies失败!
    "708 \xBD\xFB\xD6\xB9\xD7\xD4\xB6\xAF\xC9\xE8\xD6\xC3"
    "Cookies\xCA\xA7\xB0\xDC!";
constexpr std::string_view kMessage709 =  // 709 重定向设置失败!
    "709 \xD6\xD8\xB6\xA8\xCF\xF2\xC9\xE8\xD6\xC3\xCA\xA7\xB0\xDC!";
constexpr std::string_view kMessage710 =  // 710 设置协议头失败!
    "710 \xC9\xE8\xD6\xC3\xD0\xAD\xD2\xE9\xCD\xB7\xCA\xA7\xB0\xDC!";
constexpr std::string_view kMessage711 =  // 711 发送请求失败!
    "711 \xB7\xA2\xCB\xCD\xC7\xEB\xC7\xF3\xCA\xA7\xB0\xDC!";
constexpr std::string_view kMessage712 =  // 712 服务器未响应!
    "712 \xB7\xFE\xCE\xF1\xC6\xF7\xCE\xB4\xCF\xEC\xD3\xA6!";
constexpr std::string_view kMessage713 =  // 713 读取数据失败!
    "713 \xB6\xC1\xC8\xA1\xCA\xFD\xBE\xDD\xCA\xA7\xB0\xDC!";

constexpr std::string_view kVerbs[] = {"GET", "POST", "HEAD", "PUT"};
constexpr int kDefaultTimeoutMs = 30000;
// The character set is looked for in this many bytes at the start of the text.
constexpr std::size_t kCharsetSearchBytes = 1024;

// GBK text, up to its first zero byte, as UTF-16 for the service.
std::u16string to_wide(std::string_view text) { return text::gbk_to_u16(text::before_zero(text)); }

// The three handles of one call, closed request first, whatever path the call takes.
class CallHandles {
 public:
  explicit CallHandles(WinHttpApi& api) : api_(api) {}
  ~CallHandles() { close(); }
  CallHandles(const CallHandles&) = delete;
  CallHandles& operator=(const CallHandles&) = delete;

  void close() {
    api_.close_handle(std::exchange(request, nullptr));
    api_.close_handle(std::exchange(connection, nullptr));
    api_.close_handle(std::exchange(session, nullptr));
  }

  HttpHandle session = nullptr;
  HttpHandle connection = nullptr;
  HttpHandle request = nullptr;

 private:
  WinHttpApi& api_;
};

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, at least 1 and at most `limit_ms`.
int ms_left(std::optional<Clock::time_point> deadline, int limit_ms) {
  if (!deadline) return limit_ms;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 1, limit_ms));
}

bool passed(std::optional<Clock::time_point> deadline) {
  return deadline && Clock::now() >= *deadline;
}

// The text is the body up to its first zero byte, or the body decoded from the character set
// it declares, held to the body limit. The body is handed on block by block, and the bytes
// asked for are built before the text, so a large answer is never held more often than the
// results need. `decoding` is the decoding begun while the body arrived, if any. The
// initialisation taken for the decoding ends here, before the common exit.
Text response_text(ResponseBody& received, Bytes* response_bytes, text::RegexObject& regex,
                   std::optional<BodyDecoder>& decoding) {
  const text::ComInit com;  // held once more around the decoding
  Text response;
  if (decoding) {
    received.drain([&decoding](std::string_view block) { decoding->add(block); });
    response = decoding->finish();
    text::process_pending_events();
    return response;
  }
  const std::optional<Text> charset =
      charset_to_decode(text::before_zero(received.head(kCharsetSearchBytes)), regex);
  if (response_bytes != nullptr) {
    Bytes bytes = received.take_bytes();
    if (charset) {
      BodyDecoder decoder(*charset, kMaxResponseBytes);
      decoder.reserve(bytes.size());
      decoder.add(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      response = decoder.finish();
    } else {
      response = text::text_from_bytes(bytes);
    }
    *response_bytes = std::move(bytes);
  } else if (charset) {
    BodyDecoder decoder(*charset, kMaxResponseBytes);
    decoder.reserve(received.size());
    received.drain([&decoder](std::string_view block) { decoder.add(block); });
    response = decoder.finish();
  } else {
    response = received.take_text();
  }
  text::process_pending_events();
  return response;
}

// The request itself; with a deadline, every wait is cut to the time left before it.
Text run_request(WinHttpApi& api, std::string_view url, int method, std::string_view body,
                 Text* cookie_jar, Text* new_cookies, std::string_view extra_headers,
                 Text* response_headers, bool no_redirect, std::string_view user_name,
                 std::string_view password, std::string_view proxy, std::string_view proxy_user,
                 std::string_view proxy_password, int timeout_seconds, Text* location,
                 Text* status_text, Bytes* response_bytes, bool* hit_limit,
                 std::optional<Clock::time_point> deadline) {
  // Holds the thread's COM-style initialisation for the whole call.
  text::RegexObject regex;
  if (hit_limit != nullptr) *hit_limit = false;
  CallHandles handles(api);
  const auto set_status = [status_text](std::string_view message) {
    if (status_text != nullptr) *status_text = Text(message);
  };
  // The common exit closes the handles and lets the window process its events.
  const auto finish = [&](Text result) {
    handles.close();
    text::process_pending_events();
    return result;
  };
  // Most failures end at the common exit.
  const auto fail = [&](std::string_view message) {
    set_status(message);
    return finish(Text());
  };
  // The platform check and the option failures return at once.
  const auto fail_at_once = [&](std::string_view message) {
    set_status(message);
    handles.close();
    return Text();
  };

  if (!api.check_platform()) return fail_at_once(kMessage700);

  const std::optional<UrlParts> parts = api.crack_url(to_wide(url));
  if (!parts) return fail(kMessage701);
  const Text host = text::u16_to_ansi(parts->host);
  const bool secure = parts->scheme == kSchemeHttps;
  // With an empty path the query is dropped too, as the service reports it.
  const std::u16string object_name = parts->path.empty() ? u"/" : parts->path + parts->extra;

  Text proxy_name;
  if (!proxy.empty()) proxy_name = secure ? Text(proxy) : "http=" + Text(proxy);
  handles.session = api.open_session(proxy.empty() ? AccessType::kNoProxy : AccessType::kNamedProxy,
                                     to_wide(proxy_name));
  if (handles.session == nullptr) return fail(kMessage702);

  handles.connection = api.connect(handles.session, to_wide(host), parts->port);
  if (handles.connection == nullptr) return fail(kMessage703);

  const std::string_view verb =
      (method >= 0 && method < 4) ? kVerbs[method] : std::string_view("GET");
  handles.request = api.open_request(handles.connection, to_wide(verb), object_name, secure);
  if (handles.request == nullptr) return fail(kMessage704);

  // Seconds past what fits in milliseconds are held at the largest time-out there is.
  const int timeout_ms = timeout_seconds <= 0               ? kDefaultTimeoutMs
                         : timeout_seconds > INT_MAX / 1000 ? INT_MAX
                                                            : timeout_seconds * 1000;
  const int wait_ms = ms_left(deadline, timeout_ms);
  if (!api.set_timeouts(handles.request, wait_ms, wait_ms, wait_ms, wait_ms)) {
    return fail(kMessage705);
  }

  if (!user_name.empty() && !password.empty() &&
      !api.set_credentials(handles.request, AuthTarget::kServer, to_wide(user_name),
                           to_wide(password))) {
    return fail_at_once(kMessage707);
  }
  if (!proxy_user.empty() && !proxy_password.empty() &&
      !api.set_credentials(handles.request, AuthTarget::kProxy, to_wide(proxy_user),
                           to_wide(proxy_password))) {
    return fail_at_once(kMessage707);
  }
  // A supplied jar leaves the service's own cookie handling on, so cookies set during a
  // redirect chain reach its later hops; without one the service keeps no cookies at all.
  const bool cookie_option_set =
      cookie_jar != nullptr
          ? api.set_option(handles.request, kOptionEnableFeature, kEnableSslRevocation)
          : api.set_option(handles.request, kOptionDisableFeature, kDisableCookies);
  if (!cookie_option_set) return fail_at_once(kMessage708);
  if (no_redirect && !api.set_option(handles.request, kOptionDisableFeature, kDisableRedirects)) {
    return fail_at_once(kMessage709);
  }

  // A CR or LF inside a line would end it early on the wire and start a line of the caller's
  // making; such a block is refused before the service sees it.
  const Text header_block = build_header_block(extra_headers, cookie_jar);
  if (!has_clean_lines(header_block) ||
      !api.add_request_headers(handles.request, to_wide(header_block))) {
    return fail(kMessage710);
  }

  // The body is text too, and ends at its first zero byte.
  const std::string_view body_text = text::before_zero(body);
  const std::span<const std::uint8_t> body_bytes(
      reinterpret_cast<const std::uint8_t*>(body_text.data()), body_text.size());
  if (!api.send_request(handles.request, body_bytes)) return fail(kMessage711);
  // Headers that trickle in byte by byte never leave a silence long enough for a time-out;
  // with a deadline, their wait is bounded as a whole as well.
  if (deadline) {
    const auto left_ms = static_cast<std::uint32_t>(ms_left(deadline, timeout_ms));
    if (passed(deadline) ||
        !api.set_option(handles.request, kOptionReceiveResponseTimeout, left_ms)) {
      return fail(kMessage712);
    }
  }
  if (!api.receive_response(handles.request)) return fail(kMessage712);

  // The body, to its end or to the first failure; past the limit reading stops as after a
  // failure, so an endless body cannot exhaust memory.
  ResponseBody received;
  received.expect(api.expected_body_size(handles.request));
  // Without the bytes asked for, a body in a declared character set is decoded as it arrives,
  // once its start is in: each filled block is decoded and let go, so a body whose text grows
  // as it decodes (Latin-1 into GBK) is never held whole beside its text.
  std::optional<BodyDecoder> decoding;
  bool charset_looked_for = response_bytes != nullptr;
  bool read_failed = false;
  for (;;) {
    // A body that trickles in is cut off at the deadline, and no silence may outlast it.
    if (deadline) {
      const int left_ms = ms_left(deadline, timeout_ms);
      if (passed(deadline) ||
          !api.set_timeouts(handles.request, left_ms, left_ms, left_ms, left_ms)) {
        read_failed = true;
        break;
      }
    }
    std::uint32_t available = 0;
    if (!api.query_data_available(handles.request, available)) {
      read_failed = true;
      break;
    }
    if (available < 1) break;
    const std::size_t total = received.size();
    if (total >= kMaxResponseBytes) {
      read_failed = true;
      if (hit_limit != nullptr) *hit_limit = true;
      break;
    }
    const std::span<std::uint8_t> room =
        received.room(std::min<std::size_t>(available, kMaxResponseBytes - total));
    std::uint32_t read = 0;
    const bool ok = api.read_data(handles.request, room, read);
    received.commit(ok ? read : 0);
    if (!ok) {
      read_failed = true;
      break;
    }
    if (read == 0) break;
    if (!charset_looked_for && received.size() >= kCharsetSearchBytes) {
      charset_looked_for = true;
      const std::optional<Text> charset =
          charset_to_decode(text::before_zero(received.head(kCharsetSearchBytes)), regex);
      if (charset) decoding.emplace(*charset, kMaxResponseBytes);
    }
    if (decoding)
      received.drain_filled([&decoding](std::string_view block) { decoding->add(block); });
  }
  if (read_failed) set_status(kMessage713);

  std::uint32_t header_size = 0;
  (void)api.query_raw_headers(handles.request, nullptr, header_size);
  Bytes raw_headers(header_size, 0);
  if (!api.query_raw_headers(handles.request, raw_headers.empty() ? nullptr : raw_headers.data(),
                             header_size)) {
    return finish(Text());
  }
  const Text headers =
      text::replace_all(text::utf16_to_ansi(raw_headers), "Set-Cookie", "Set-Cookie", true);
  if (response_headers != nullptr) *response_headers = headers;

  // A read failure stays visible instead of being covered by the status line.
  if (!read_failed) {
    const long line_end = text::find_text(headers, "\r\n", 10);
    set_status(text::mid_part(headers, 10, line_end - 10));
  }

  Text local_cookies;
  Text& cookies = new_cookies != nullptr ? *new_cookies : local_cookies;
  bool cookies_added = false;
  for (const Text& line : text::split_text(headers, "\r\n")) {
    if (text::find_text(line, "Set-Cookie") > 0) {
      const Text pair = text::find_text(line, ";") > 0
                            ? text::text_between(line, "Set-Cookie:", ";")
                            : text::replace_all(line, "Set-Cookie:", "", true);
      // A pair that holds a line break or zero byte would carry it into a later Cookie line.
      if (pair.find_first_of(std::string_view("\r\n\0", 3)) == Text::npos) {
        cookies += text::trim_spaces(pair);
        cookies += "; ";
        cookies_added = true;
      }
    }
    if (location != nullptr && text::starts_with_ignoring_case(line, "Location: ")) {
      *location = line.substr(10);
    }
    text::process_pending_events();
  }
  // Only the separator this call appended is taken off again.
  if (cookies_added) cookies.resize(cookies.size() > 2 ? cookies.size() - 2 : 0);
  if (cookie_jar != nullptr) (void)merge_cookies(*cookie_jar, cookies);

  Text response = response_text(received, response_bytes, regex, decoding);
  return finish(std::move(response));
}

}  // namespace

Text web_request(WinHttpApi& api, std::string_view url, int method, std::string_view body,
                 Text* cookie_jar, Text* new_cookies, std::string_view extra_headers,
                 Text* response_headers, bool no_redirect, std::string_view user_name,
                 std::string_view password, std::string_view proxy, std::string_view proxy_user,
                 std::string_view proxy_password, int timeout_seconds, Text* location,
                 Text* status_text, Bytes* response_bytes, bool* hit_limit) {
  return run_request(api, url, method, body, cookie_jar, new_cookies, extra_headers,
                     response_headers, no_redirect, user_name, password, proxy, proxy_user,
                     proxy_password, timeout_seconds, location, status_text, response_bytes,
                     hit_limit, std::nullopt);
}

Text web_request(std::string_view url, int method, std::string_view body, Text* cookie_jar,
                 Text* new_cookies, std::string_view extra_headers, Text* response_headers,
                 bool no_redirect, std::string_view user_name, std::string_view password,
                 std::string_view proxy, std::string_view proxy_user,
                 std::string_view proxy_password, int timeout_seconds, Text* location,
                 Text* status_text, Bytes* response_bytes, bool* hit_limit) {
  const std::unique_ptr<WinHttpApi> api = make_platform_win_http();
  return web_request(*api, url, method, body, cookie_jar, new_cookies, extra_headers,
                     response_headers, no_redirect, user_name, password, proxy, proxy_user,
                     proxy_password, timeout_seconds, location, status_text, response_bytes,
                     hit_limit);
}

Text bounded_get(std::string_view url, int timeout_seconds, std::chrono::milliseconds total,
                 Text* status_text, Bytes* response_bytes, std::string_view proxy,
                 std::string_view proxy_user, std::string_view proxy_password) {
  const Clock::time_point deadline = Clock::now() + total;
  const std::unique_ptr<WinHttpApi> api = make_platform_win_http();
  return run_request(*api, url, kGet, {}, nullptr, nullptr, {}, nullptr, false, {}, {}, proxy,
                     proxy_user, proxy_password, timeout_seconds, nullptr, status_text,
                     response_bytes, nullptr, deadline);
}

}  // namespace torvane::http
