// SPDX-License-Identifier: MIT
#include "http/curl/curl_transfer.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "http/curl/redirect_policy.h"
#include "text/gbk_text.h"

namespace torvane::http {
namespace {

// Received bytes wait here until read; past this much the transfer pauses, so a huge body
// never piles up in memory faster than the caller reads it.
constexpr std::size_t kPauseAt = 256 * 1024;
constexpr long kReceiveBuffer = 128 * 1024;
constexpr int kMaxPollMs = 200;
// A transfer that can be cancelled looks at its flag at least this often.
constexpr int kCancelPollMs = 100;

// curl's own request headers that go out only when the caller's lines name them.
constexpr std::string_view kSuppressed[] = {"Accept", "Expect", "Content-Type", "Proxy-Connection",
                                            "Transfer-Encoding"};

// True when the header line `line` is named `name`, in any letter case.
bool names(std::string_view line, std::string_view name) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view head = line.substr(0, colon);
  while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.remove_suffix(1);
  return text::equals_ignoring_case(head, name);
}

int status_code_of(std::string_view status_line) {
  // "HTTP/1.1 302 Found": the three digits after the first space.
  const std::size_t space = status_line.find(' ');
  if (space == std::string_view::npos || status_line.size() < space + 4) return 0;
  int code = 0;
  for (std::size_t i = space + 1; i < space + 4; ++i) {
    const char c = status_line[i];
    if (c < '0' || c > '9') return 0;
    code = code * 10 + (c - '0');
  }
  return code;
}

std::string header_value(std::string_view block, std::string_view lower_name) {
  while (!block.empty()) {
    const std::size_t end = block.find("\r\n");
    const std::string_view line = block.substr(0, end);
    block = end == std::string_view::npos ? std::string_view() : block.substr(end + 2);
    if (text::starts_with_ignoring_case(line, lower_name) && line.size() > lower_name.size() &&
        line[lower_name.size()] == ':') {
      std::string_view value = line.substr(lower_name.size() + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
      }
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
      }
      return std::string(value);
    }
  }
  return {};
}

}  // namespace

CurlTransfer::CurlTransfer(TransferSettings settings, std::string body)
    : settings_(std::move(settings)),
      body_(std::move(body)),
      multi_(curl_multi_init()),
      easy_(curl_easy_init()) {
  current_url_ = settings_.url;
  current_secure_ = text::starts_with_ignoring_case(current_url_, "https:");
}

CurlTransfer::~CurlTransfer() {
  if (attached_) curl_multi_remove_handle(multi_.get(), easy_.get());
}

bool CurlTransfer::configure_hop() {
  CURL* e = easy_.get();
  curl_easy_setopt(e, CURLOPT_URL, current_url_.c_str());
  const std::string& proxy = current_secure_ ? settings_.https_proxy : settings_.http_proxy;
  // An empty proxy string also keeps curl from taking one from the environment.
  const std::string proxy_url = proxy.empty() ? std::string() : "http://" + proxy;
  curl_easy_setopt(e, CURLOPT_PROXY, proxy_url.c_str());
  if (settings_.server_auth) {
    // A redirect to another host must not carry the user's password there.
    const bool to_origin = same_origin(current_url_, settings_.url);
    curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(e, CURLOPT_USERNAME, to_origin ? settings_.user.c_str() : nullptr);
    curl_easy_setopt(e, CURLOPT_PASSWORD, to_origin ? settings_.password.c_str() : nullptr);
  }

  const std::string& verb = settings_.verb;
  if (verb == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (send_body_ && (verb != "GET" || !body_.empty())) {
    // A POST, any other verb, or a GET that carries a body: the verb as written, with the body.
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body_.data());
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verb == "POST" ? nullptr : verb.c_str());
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verb == "GET" ? nullptr : verb.c_str());
  }
  return curl_multi_add_handle(multi_.get(), e) == CURLM_OK && (attached_ = true);
}

std::uint64_t CurlTransfer::expected_body_size() const {
  if (!headers_complete_) return 0;
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) {
    return 0;
  }
  return length > 0 ? static_cast<std::uint64_t>(length) : 0;
}

template <typename Done>
bool CurlTransfer::drive(Done done, long long idle_limit_ms,
                         std::optional<Clock::time_point> deadline) {
  while (!done() && !finished_) {
    if (cancelled()) {
      fail();
      break;
    }
    int running = 0;
    if (curl_multi_perform(multi_.get(), &running) != CURLM_OK) {
      fail();
      break;
    }
    collect_finished();
    if (done() || finished_) break;
    if (paused_ && pending_size() > 0) break;  // the caller must read first
    int wait_ms = settings_.cancel != nullptr ? kCancelPollMs : kMaxPollMs;
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) {
        fail();
        break;
      }
      wait_ms = static_cast<int>(std::min<long long>(wait_ms, left));
    }
    if (idle_limit_ms > 0) {
      const auto idle =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_activity_);
      if (idle.count() >= idle_limit_ms) {
        fail();
        break;
      }
      wait_ms = static_cast<int>(std::min<long long>(wait_ms, idle_limit_ms - idle.count()));
    }
    curl_multi_poll(multi_.get(), nullptr, 0, std::max(wait_ms, 1), nullptr);
  }
  return done();
}

bool CurlTransfer::start() {
  if (!multi_ || !easy_) return false;
  CURL* e = easy_.get();
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are followed here, hop by hop
  curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);  // the body exactly as received
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBuffer);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlTransfer::on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlTransfer::on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::on_progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
  // Each time-out may be as large as an int holds, so their sums are taken in a wider type.
  const long long resolve_ms = std::max(settings_.resolve_ms, 0);
  const long long connect_ms = std::max(settings_.connect_ms, 0);
  if (resolve_ms > 0 || connect_ms > 0) {
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(resolve_ms + connect_ms));
  }
  if (settings_.proxy_auth) {
    curl_easy_setopt(e, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, settings_.proxy_user.c_str());
    curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, settings_.proxy_password.c_str());
  }
  if (settings_.cookies) curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");

  curl_slist* list = nullptr;
  const auto append = [&list](const char* line) {
    curl_slist* grown = curl_slist_append(list, line);
    if (!grown) return false;
    list = grown;
    return true;
  };
  bool appended = true;
  for (const std::string& line : settings_.header_lines) {
    if (names(line, "Cookie")) {
      // Handed to curl as its cookie string, so that on a redirect hop the cookies set earlier
      // in the chain and these go out together in one Cookie line.
      std::string_view value = std::string_view(line).substr(line.find(':') + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
      }
      cookie_line_ = value;
      curl_easy_setopt(e, CURLOPT_COOKIE, cookie_line_.c_str());
      continue;
    }
    appended = appended && append(line.c_str());
  }
  for (const std::string_view name : kSuppressed) {
    const bool named = std::any_of(settings_.header_lines.begin(), settings_.header_lines.end(),
                                   [name](const std::string& line) { return names(line, name); });
    if (!named) {
      // "Name:" with nothing after it keeps curl from sending a header of its own.
      appended = appended && append((std::string(name) + ":").c_str());
    }
  }
  header_list_.reset(list);
  if (!appended) return false;
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, header_list_.get());

  last_activity_ = Clock::now();
  if (!configure_hop()) return false;
  const long long limit = resolve_ms + connect_ms + std::max(settings_.send_ms, 0);
  drive(
      [this] {
        curl_off_t pretransfer = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
        return pretransfer > 0 || headers_started_;
      },
      limit);
  // A server that takes the whole request and then closes may do so before this first wait
  // ends; the request still went out, and the answer's failure is for the header wait to report.
  return !cancelled() && (!failed_ || headers_started_ || request_sent_);
}

bool CurlTransfer::wait_for_headers() {
  last_activity_ = Clock::now();
  std::optional<Clock::time_point> deadline;
  if (settings_.receive_response_ms > 0) {
    deadline = last_activity_ + std::chrono::milliseconds(settings_.receive_response_ms);
  }
  drive([this] { return headers_complete_; }, settings_.receive_ms, deadline);
  return headers_complete_;
}

void CurlTransfer::set_receive_limits(int receive_ms, int receive_response_ms) {
  settings_.receive_ms = receive_ms;
  settings_.receive_response_ms = receive_response_ms;
}

bool CurlTransfer::wait_for_data(std::uint32_t& available) {
  available = 0;
  if (!headers_complete_) return false;
  if (pending_size() == 0 && paused_ && !finished_) {
    paused_ = false;
    last_activity_ = Clock::now();
    curl_easy_pause(easy_.get(), CURLPAUSE_CONT);
  }
  if (pending_size() == 0) {
    last_activity_ = Clock::now();
    drive([this] { return pending_size() > 0; }, settings_.receive_ms);
  }
  if (pending_size() > 0) {
    available = static_cast<std::uint32_t>(std::min<std::size_t>(pending_size(), UINT32_MAX));
    return true;
  }
  return finished_ && !failed_;
}

std::uint32_t CurlTransfer::read(std::span<std::uint8_t> buffer) {
  const std::size_t n = std::min(buffer.size(), pending_size());
  if (n > 0) std::memcpy(buffer.data(), pending_.data() + pending_offset_, n);
  pending_offset_ += n;
  if (pending_offset_ == pending_.size()) {
    pending_.clear();
    pending_offset_ = 0;
  }
  return static_cast<std::uint32_t>(n);
}

void CurlTransfer::collect_finished() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    const CURLcode result = message->data.result;
    curl_multi_remove_handle(multi_.get(), easy_.get());
    attached_ = false;
    // A hop left at the end of its headers ends with a write error.
    if (!next_url_.empty() && (result == CURLE_OK || result == CURLE_WRITE_ERROR)) {
      current_url_ = std::exchange(next_url_, std::string());
      ++redirects_followed_;
      if (!configure_hop()) fail();
      return;
    }
    finished_ = true;
    failed_ = result != CURLE_OK || !headers_complete_;
    // The request's bytes were handed over unless the connection failed or broke while
    // they were being written.
    long request_size = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_REQUEST_SIZE, &request_size);
    request_sent_ = request_size > 0 && result != CURLE_SEND_ERROR;
    return;
  }
}

void CurlTransfer::fail() {
  if (attached_) {
    curl_multi_remove_handle(multi_.get(), easy_.get());
    attached_ = false;
  }
  finished_ = true;
  failed_ = true;
}

bool CurlTransfer::end_of_header_block() {
  const std::string_view status_line = std::string_view(block_).substr(0, block_.find("\r\n"));
  const int code = status_code_of(status_line);
  if (code >= 100 && code < 200) {
    block_.clear();
    return true;
  }
  block_ += "\r\n";
  if (settings_.redirects) {
    const RedirectStep step =
        next_redirect_step(code, header_value(block_, "location"), current_url_, current_secure_,
                           settings_.verb, redirects_followed_);
    if (step.kind == RedirectStep::Kind::kTooMany) return false;
    if (step.kind == RedirectStep::Kind::kFollow) {
      next_url_ = step.url;
      current_secure_ = step.secure;
      settings_.verb = step.verb;
      send_body_ = send_body_ && !step.drop_body;
      block_.clear();
      return true;
    }
  }
  final_headers_ = std::move(block_);
  block_.clear();
  headers_complete_ = true;
  return true;
}

std::size_t CurlTransfer::on_header(char* data, std::size_t size, std::size_t count,
                                    void* self_pointer) {
  auto* self = static_cast<CurlTransfer*>(self_pointer);
  const std::size_t bytes = size * count;
  std::string_view line(data, bytes);
  self->last_activity_ = Clock::now();
  self->headers_started_ = true;
  if (line.starts_with("HTTP/")) self->block_.clear();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.empty()) {
    // Too many redirects: a short count ends the transfer with an error.
    if (!self->end_of_header_block()) return 0;
    // A redirect that will be followed: its body is never used, so the hop ends here instead
    // of waiting for a body that may be endless or never come.
    return self->next_url_.empty() ? bytes : 0;
  }
  self->block_.append(line);
  self->block_ += "\r\n";
  return bytes;
}

std::size_t CurlTransfer::on_body(char* data, std::size_t size, std::size_t count,
                                  void* self_pointer) {
  auto* self = static_cast<CurlTransfer*>(self_pointer);
  const std::size_t bytes = size * count;
  self->last_activity_ = Clock::now();
  if (!self->headers_complete_) return bytes;  // an interim answer's body
  if (self->pending_size() >= kPauseAt) {
    self->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  self->pending_.append(data, bytes);
  return bytes;
}

int CurlTransfer::on_progress(void* self_pointer, curl_off_t, curl_off_t dlnow, curl_off_t,
                              curl_off_t ulnow) {
  auto* self = static_cast<CurlTransfer*>(self_pointer);
  if (dlnow != self->last_dlnow_ || ulnow != self->last_ulnow_) {
    self->last_dlnow_ = dlnow;
    self->last_ulnow_ = ulnow;
    self->last_activity_ = Clock::now();
  }
  return 0;
}

}  // namespace torvane::http
