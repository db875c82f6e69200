// SPDX-License-Identifier: MIT
#include "http/web_exchange.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "http/request_headers.h"
#include "text/codepage.h"
#include "text/gbk_text.h"
#include "text/text_between.h"

namespace torvane::http {
namespace {

using Clock = std::chrono::steady_clock;
using text::Text;

constexpr std::string_view kVerbs[] = {"GET", "POST", "HEAD", "PUT"};
constexpr int kDefaultTimeoutMs = 30000;

// GBK text, up to its first zero byte, as UTF-16 for the service.
std::u16string to_wide(std::string_view text) { return text::gbk_to_u16(text::before_zero(text)); }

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

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

RequestFailure WebExchange::open(const ExchangeRequest& request) {
  cancel_ = request.cancel;
  const RequestFailure failure = send_and_receive(request);
  // Whatever step a cancel cut short, its failure is the cancel.
  return cancel_seen() ? RequestFailure::kCancelled : failure;
}

bool WebExchange::cancel_seen() {
  if (cancel_ != nullptr && cancel_->load()) cancelled_ = true;
  return cancelled_;
}

RequestFailure WebExchange::send_and_receive(const ExchangeRequest& request) {
  deadline_ = request.deadline;
  if (cancel_seen()) return RequestFailure::kCancelled;
  if (!api_.check_platform()) return RequestFailure::kNoHttpService;

  const std::optional<UrlParts> parts = api_.crack_url(to_wide(request.url));
  if (!parts) return RequestFailure::kBadAddress;
  const Text host = text::u16_to_ansi(parts->host);
  const bool secure = parts->scheme == kSchemeHttps;
  // With an empty path the query is dropped too, as the service reports it.
  const std::u16string object_name = parts->path.empty() ? u"/" : parts->path + parts->extra;

  Text proxy_name;
  if (!request.proxy.empty()) {
    proxy_name = secure ? Text(request.proxy) : "http=" + Text(request.proxy);
  }
  session_ = api_.open_session(
      request.proxy.empty() ? AccessType::kNoProxy : AccessType::kNamedProxy, to_wide(proxy_name));
  if (session_ == nullptr) return RequestFailure::kNoSession;

  connection_ = api_.connect(session_, to_wide(host), parts->port);
  if (connection_ == nullptr) return RequestFailure::kNoConnection;

  const std::string_view verb = (request.method >= 0 && request.method < 4)
                                    ? kVerbs[request.method]
                                    : std::string_view("GET");
  request_ = api_.open_request(connection_, to_wide(verb), object_name, secure);
  if (request_ == nullptr) return RequestFailure::kNoRequest;
  if (cancel_ != nullptr) api_.set_cancel_flag(request_, cancel_);

  // Seconds past what fits in milliseconds are held at the largest time-out there is.
  timeout_ms_ = request.timeout_seconds <= 0               ? kDefaultTimeoutMs
                : request.timeout_seconds > INT_MAX / 1000 ? INT_MAX
                                                           : request.timeout_seconds * 1000;
  const int wait_ms = ms_left(deadline_, timeout_ms_);
  if (!api_.set_timeouts(request_, wait_ms, wait_ms, wait_ms, wait_ms)) {
    return RequestFailure::kTimeoutsRefused;
  }

  if (!request.user_name.empty() && !request.password.empty() &&
      !api_.set_credentials(request_, AuthTarget::kServer, to_wide(request.user_name),
                            to_wide(request.password))) {
    return RequestFailure::kCredentialsRefused;
  }
  if (!request.proxy_user.empty() && !request.proxy_password.empty() &&
      !api_.set_credentials(request_, AuthTarget::kProxy, to_wide(request.proxy_user),
                            to_wide(request.proxy_password))) {
    return RequestFailure::kCredentialsRefused;
  }
  // A supplied jar leaves the service's own cookie handling on, so cookies set during a
  // redirect chain reach its later hops; without one the service keeps no cookies at all.
  const bool cookie_option_set =
      request.cookie_jar != nullptr
          ? api_.set_option(request_, kOptionEnableFeature, kEnableSslRevocation)
          : api_.set_option(request_, kOptionDisableFeature, kDisableCookies);
  if (!cookie_option_set) return RequestFailure::kCookieOptionRefused;
  if (request.no_redirect && !api_.set_option(request_, kOptionDisableFeature, kDisableRedirects)) {
    return RequestFailure::kRedirectOptionRefused;
  }

  // A CR or LF inside a line would end it early on the wire and start a line of the caller's
  // making; such a block is refused before the service sees it.
  const Text header_block = build_header_block(request.extra_headers, request.cookie_jar);
  if (!has_clean_lines(header_block) ||
      !api_.add_request_headers(request_, to_wide(header_block))) {
    return RequestFailure::kHeadersRefused;
  }

  // The body is text too, and ends at its first zero byte.
  const std::string_view body_text = text::before_zero(request.body);
  const std::span<const std::uint8_t> body_bytes(
      reinterpret_cast<const std::uint8_t*>(body_text.data()), body_text.size());
  if (cancel_seen()) return RequestFailure::kCancelled;
  if (!api_.send_request(request_, body_bytes)) return RequestFailure::kSendFailed;
  // Headers that trickle in byte by byte never leave a silence long enough for a time-out;
  // with a deadline, their wait is bounded as a whole as well.
  if (deadline_) {
    const auto left_ms = static_cast<std::uint32_t>(ms_left(deadline_, timeout_ms_));
    if (passed(deadline_) || !api_.set_option(request_, kOptionReceiveResponseTimeout, left_ms)) {
      return RequestFailure::kNoResponse;
    }
  }
  if (cancel_seen()) return RequestFailure::kCancelled;
  if (!api_.receive_response(request_)) return RequestFailure::kNoResponse;
  return RequestFailure::kNone;
}

std::optional<std::uint32_t> WebExchange::wait_for_body() {
  if (cancel_seen()) return std::nullopt;
  // A body that trickles in is cut off at the deadline, and no silence may outlast it.
  if (deadline_) {
    const int left_ms = ms_left(deadline_, timeout_ms_);
    if (passed(deadline_) || !api_.set_timeouts(request_, left_ms, left_ms, left_ms, left_ms)) {
      return std::nullopt;
    }
  }
  std::uint32_t available = 0;
  if (!api_.query_data_available(request_, available)) {
    (void)cancel_seen();
    return std::nullopt;
  }
  return available;
}

std::optional<std::uint32_t> WebExchange::read_body(std::span<std::uint8_t> room) {
  if (cancel_seen()) return std::nullopt;
  std::uint32_t read = 0;
  if (!api_.read_data(request_, room, read)) {
    (void)cancel_seen();
    return std::nullopt;
  }
  return read;
}

std::uint64_t WebExchange::expected_body_size() { return api_.expected_body_size(request_); }

const std::optional<Text>& WebExchange::headers() {
  if (headers_queried_) return headers_;
  headers_queried_ = true;
  std::uint32_t size = 0;
  (void)api_.query_raw_headers(request_, nullptr, size);
  text::Bytes raw(size, 0);
  if (api_.query_raw_headers(request_, raw.empty() ? nullptr : raw.data(), size)) {
    headers_ = text::replace_all(text::utf16_to_ansi(raw), "Set-Cookie", "Set-Cookie", true);
  }
  return headers_;
}

int WebExchange::status_code() {
  const std::optional<Text>& all = headers();
  if (!all) return 0;
  // "HTTP/1.1 200 OK": the three digits after the protocol.
  const std::string_view line = std::string_view(*all).substr(0, all->find("\r\n"));
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos || line.size() < space + 4) return 0;
  const std::string_view code = line.substr(space + 1, 3);
  if (!is_digit(code[0]) || !is_digit(code[1]) || !is_digit(code[2])) return 0;
  if (line.size() > space + 4 && line[space + 4] != ' ') return 0;
  return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

std::optional<Text> WebExchange::header(std::string_view name) {
  const std::optional<Text>& all = headers();
  if (!all) return std::nullopt;
  std::string_view rest = *all;
  // The status line is not a header.
  rest.remove_prefix(std::min(rest.size(), rest.find("\r\n") + 2));
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.size(), rest.find("\r\n"));
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(rest.size(), end + 2));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon != name.size() ||
        !text::starts_with_ignoring_case(line, name)) {
      continue;
    }
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    return Text(value);
  }
  return std::nullopt;
}

void WebExchange::close() {
  api_.close_handle(std::exchange(request_, nullptr));
  api_.close_handle(std::exchange(connection_, nullptr));
  api_.close_handle(std::exchange(session_, nullptr));
}

}  // namespace torvane::http
