// SPDX-License-Identifier: MIT
#include "download/transfer_file.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "download/part_file.h"
#include "download/run_downloads.h"
#include "download/transfer_rules.h"
#include "http/web_exchange.h"
#include "text/codepage.h"

namespace torvane::download {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The body goes to disk in pieces this large; nothing more of it is held.
constexpr std::size_t kPieceBytes = 64 * 1024;
// How often an address that expired (403, 410) is asked for again within one transfer.
constexpr int kMaxRenewals = 3;
constexpr int kMaxRedirects = 10;
constexpr milliseconds kProgressEvery{250};
constexpr milliseconds kStopCheckEvery{20};

// `target` with " (n)" before its extension, as the names of one run are told apart.
std::string numbered_name(const std::string& target, int n) {
  const std::size_t slash = target.find_last_of("/\\");
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = target.rfind('.');
  if (dot == std::string::npos || dot <= name_start) dot = target.size();
  return target.substr(0, dot) + " (" + std::to_string(n) + ")" + target.substr(dot);
}

// An address with its non-ASCII bytes and spaces percent-encoded, so it reaches the HTTP
// service whatever the system's code page.
std::string ascii_address(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || byte == ' ') {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

// A failure before any answer: worth another try when the network may be to blame.
bool is_transient(http::RequestFailure failure) {
  using http::RequestFailure;
  return failure == RequestFailure::kNoConnection || failure == RequestFailure::kSendFailed ||
         failure == RequestFailure::kNoResponse || failure == RequestFailure::kReadFailed;
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// One task's transfer: the file it writes, how far it got and what it knows of the total,
// driven by one loop until the file is complete, or failed, or the run stops.
class Transfer {
 public:
  Transfer(const DownloadTask& task, TransferContext& context)
      : task_(task), context_(context), address_(task.address), target_(task.target) {}

  TaskOutcome run();

 private:
  // What one request came to.
  struct Step {
    enum class Kind { kAgain, kRetry, kRenew, kDone };
    Kind kind = Kind::kAgain;
    std::string reason{};
    std::optional<std::chrono::seconds> retry_after{};
  };
  enum class Ask { kTotal, kBytes };

  std::string part() const { return target_ + ".part"; }
  bool stopping() const { return context_.stop.load(); }

  Step attempt(Ask ask);
  Step learn_total(http::WebExchange& exchange, int status);
  Step receive(http::WebExchange& exchange, int status);
  Step write_body(http::WebExchange& exchange, std::uint64_t start, std::uint64_t length);
  Step satisfied(http::WebExchange& exchange);
  Step finish();
  Step restart_from_zero(const std::string& why);
  bool wait(milliseconds how_long);
  void report_progress(bool now);

  Step done(TaskResult result, std::string reason = {});
  Step failed(std::string reason) { return done(TaskResult::kFailed, std::move(reason)); }
  Step file_failed(const std::string& doing, const std::string& path, const FileStatus& status) {
    return failed(doing + " " + quoted(path) + ": " + status.error);
  }
  static Step retry(std::string reason, std::optional<std::chrono::seconds> after = {}) {
    return {Step::Kind::kRetry, std::move(reason), after};
  }

  const DownloadTask& task_;
  TransferContext& context_;
  std::string address_;
  std::string target_;
  std::uint64_t offset_ = 0;            // bytes in the ".part"
  std::optional<std::uint64_t> total_;  // the file's size, once a server has said it
  bool total_unknown_ = false;          // asked for it, and the answer did not say
  bool started_ = false;
  Clock::time_point last_progress_{};
  std::vector<std::uint8_t> piece_;
  TaskOutcome outcome_;
};

TaskOutcome Transfer::run() {
  outcome_.saved_as = target_;
  if (const FileStatus made = create_parent_folders(target_); !made.ok()) {
    (void)file_failed("cannot create the folder for", target_, made);
    return outcome_;
  }
  offset_ = regular_file_size(part()).value_or(0);
  int failures = 0;
  int renewals = 0;
  for (;;) {
    if (stopping()) {
      (void)done(TaskResult::kStopped);
      return outcome_;
    }
    Ask ask = Ask::kBytes;
    // A file under the final name is complete or not ours: it is never written to.
    if (path_exists(target_)) {
      if (!total_ && !total_unknown_) {
        ask = Ask::kTotal;
      } else if (total_ && regular_file_size(target_) == total_) {
        (void)done(TaskResult::kAlreadyComplete);
        return outcome_;
      } else {
        int n = 2;
        while (path_exists(numbered_name(task_.target, n)) &&
               (!total_ || regular_file_size(numbered_name(task_.target, n)) != total_)) {
          ++n;
        }
        const std::string taken = target_;
        target_ = numbered_name(task_.target, n);
        outcome_.saved_as = target_;
        offset_ = regular_file_size(part()).value_or(0);
        context_.events.task_note(context_.index, quoted(taken) +
                                                      " is there already with other contents; "
                                                      "saving as " +
                                                      quoted(target_));
        continue;
      }
    } else if (total_ && offset_ == *total_ && offset_ > 0) {
      if (const Step step = finish(); step.kind == Step::Kind::kDone) return outcome_;
      continue;
    }

    const Step step = attempt(ask);
    switch (step.kind) {
      case Step::Kind::kDone:
        return outcome_;
      case Step::Kind::kAgain:
        break;
      case Step::Kind::kRetry:
        if (++failures > context_.settings.retries) {
          (void)failed(step.reason);
          return outcome_;
        }
        context_.events.task_note(
            context_.index, step.reason + "; trying again (" + std::to_string(failures) + " of " +
                                std::to_string(context_.settings.retries) + ")");
        if (!wait(retry_wait(failures, context_.settings.retry_wait,
                             context_.settings.retry_wait_cap, step.retry_after))) {
          (void)done(TaskResult::kStopped);
          return outcome_;
        }
        break;
      case Step::Kind::kRenew: {
        if (renewals == kMaxRenewals) {
          (void)failed(step.reason + ", also at the " + std::to_string(kMaxRenewals) +
                       " addresses the platform gave again");
          return outcome_;
        }
        ++renewals;
        std::optional<std::string> renewed = context_.renewal.renew_address(task_);
        if (!renewed || renewed->empty()) {
          (void)failed(step.reason + ", and the platform gave no new address");
          return outcome_;
        }
        address_ = std::move(*renewed);
        context_.events.task_note(context_.index,
                                  step.reason + "; asked the platform for a new address");
        break;
      }
    }
  }
}

Transfer::Step Transfer::attempt(Ask ask) {
  std::string lines = "Accept-Encoding: identity";
  if (ask == Ask::kTotal) {
    lines += "\r\nRange: bytes=0-0";
  } else if (offset_ > 0) {
    lines += "\r\nRange: bytes=" + std::to_string(offset_) + "-";
  }
  const std::pair<std::string_view, const std::string&> optional_lines[] = {
      {"Cookie", task_.cookie},
      {"Referer", task_.referer},
      {"User-Agent", context_.settings.user_agent}};
  for (const auto& [name, value] : optional_lines) {
    if (!value.empty()) lines += "\r\n" + std::string(name) + ": " + text::utf8_to_gbk(value);
  }
  const DownloadSettings& settings = context_.settings;
  http::ExchangeRequest request;
  request.extra_headers = lines;
  request.no_redirect = true;
  request.proxy = settings.proxy;
  request.proxy_user = settings.proxy_user;
  request.proxy_password = settings.proxy_password;
  request.timeout_seconds = settings.timeout_seconds;

  std::optional<http::WebExchange> hop;
  std::string url = address_;
  int status = 0;
  for (int redirects = 0;; ++redirects) {
    const std::string ascii_url = ascii_address(url);
    request.url = ascii_url;
    hop.emplace(context_.api);
    if (const http::RequestFailure failure = hop->open(request);
        failure != http::RequestFailure::kNone) {
      std::string reason =
          "the request failed (" + text::gbk_to_utf8(http::failure_message(failure)) + ")";
      if (is_transient(failure)) return retry(std::move(reason));
      return failed(std::move(reason));
    }
    status = hop->status_code();
    const std::optional<text::Text> location = hop->header("Location");
    if (!is_redirect(status) || !location) break;
    const std::string named = text::gbk_to_utf8(*location);
    const std::optional<std::string> next = redirect_target(url, named);
    if (!next) {
      return failed("the server redirected (HTTP " + std::to_string(status) + ") to " +
                    quoted(named) + ", which is not followed: only http and https addresses are");
    }
    if (redirects == kMaxRedirects) {
      return failed("more than " + std::to_string(kMaxRedirects) + " redirects");
    }
    url = *next;
  }
  http::WebExchange& exchange = *hop;
  const std::string status_text = "HTTP " + std::to_string(status);
  switch (step_for_status(status)) {
    case StatusStep::kRenew:
      return {Step::Kind::kRenew, "the address was refused (" + status_text + ")"};
    case StatusStep::kRetry: {
      const std::optional<text::Text> after = exchange.header("Retry-After");
      return retry(
          "the server answered " + status_text,
          after ? parse_retry_after(*after, std::chrono::system_clock::now()) : std::nullopt);
    }
    case StatusStep::kFinal:
      return failed("the server answered " + status_text);
    case StatusStep::kSatisfied:
      if (ask == Ask::kTotal) return learn_total(exchange, status);
      return satisfied(exchange);
    case StatusStep::kBody:
      if (ask == Ask::kTotal) return learn_total(exchange, status);
      return receive(exchange, status);
  }
  return failed("the server answered " + status_text);
}

Transfer::Step Transfer::learn_total(http::WebExchange& exchange, int status) {
  // The answer's body is not read: the exchange ends with it.
  if (status == 200) {
    if (const std::uint64_t length = exchange.expected_body_size(); length > 0) total_ = length;
  } else if (const std::optional<text::Text> value = exchange.header("Content-Range")) {
    if (const std::optional<ContentRange> range = parse_content_range(*value)) {
      total_ = range->total;
    }
  }
  total_unknown_ = !total_;
  return {};
}

Transfer::Step Transfer::satisfied(http::WebExchange& exchange) {
  // Nothing at or past the ".part"'s size: complete only when that is the whole file's size.
  const std::optional<text::Text> value = exchange.header("Content-Range");
  const std::optional<ContentRange> range = value ? parse_content_range(*value) : std::nullopt;
  if (offset_ == 0) return failed("the server answered HTTP 416 to a request for the whole file");
  if (range && range->total && *range->total == offset_ && (!total_ || *total_ == offset_)) {
    total_ = offset_;
    return finish();
  }
  return restart_from_zero(
      "the server has no bytes past the " + std::to_string(offset_) + " on disk (HTTP 416, " +
      (range && range->total ? "total " + std::to_string(*range->total) : "no total") +
      "); starting over");
}

Transfer::Step Transfer::receive(http::WebExchange& exchange, int status) {
  if (status == 200) {
    // The whole file, whatever was asked for: it replaces what the ".part" holds.
    if (offset_ > 0) {
      context_.events.task_note(context_.index,
                                "the server sent the whole file instead of the rest; starting "
                                "over");
    }
    const std::uint64_t length = exchange.expected_body_size();
    if (length > 0) {
      total_ = length;
    } else {
      total_.reset();
    }
    return write_body(exchange, 0, length);
  }
  // 206: only the range asked for, of the total already known, is taken.
  const std::optional<text::Text> value = exchange.header("Content-Range");
  const std::optional<ContentRange> range = value ? parse_content_range(*value) : std::nullopt;
  // The rest was asked for: the range must run from the .part's size to the end of a total
  // that agrees with the one already known.
  if (!range || !range->first || !range->total || *range->first != offset_ ||
      *range->last + 1 != *range->total || (total_ && *range->total != *total_)) {
    const std::string got = value ? quoted(text::gbk_to_utf8(*value)) : "no Content-Range";
    if (offset_ == 0) return failed("the server answered a range that was not asked for: " + got);
    return restart_from_zero("the server answered " + got + " to a request from byte " +
                             std::to_string(offset_) + "; starting over");
  }
  total_ = range->total;
  return write_body(exchange, offset_, *range->last - *range->first + 1);
}

Transfer::Step Transfer::write_body(http::WebExchange& exchange, std::uint64_t start,
                                    std::uint64_t length) {
  if (!started_) {
    started_ = true;
    context_.events.task_started(context_.index, start, total_.value_or(0));
  }
  PartFile file;
  if (const FileStatus opened = file.open(part(), start); !opened.ok()) {
    return file_failed("cannot write", part(), opened);
  }
  offset_ = start;
  piece_.resize(kPieceBytes);
  const std::uint64_t end = start + length;
  for (;;) {
    if (stopping()) return done(TaskResult::kStopped);
    const std::optional<std::uint32_t> available = exchange.wait_for_body();
    if (!available) {
      return retry("the connection broke or fell silent after " + std::to_string(offset_) +
                   " bytes");
    }
    if (*available == 0) break;
    // No more than the service says it holds: a read of more may wait for the rest to arrive,
    // and a stall would then lose the bytes that did.
    const std::optional<std::uint32_t> read = exchange.read_body(
        std::span(piece_.data(), std::min<std::size_t>(piece_.size(), *available)));
    if (!read || *read == 0) {
      return retry("the connection broke after " + std::to_string(offset_) + " bytes");
    }
    if (length > 0 && offset_ + *read > end) {
      return failed("the server sent more than the " + std::to_string(length) +
                    " bytes it announced");
    }
    if (const FileStatus written = file.write(std::span(piece_.data(), *read)); !written.ok()) {
      return file_failed("cannot write", part(), written);
    }
    offset_ += *read;
    outcome_.fetched += *read;
    context_.limiter.consume(*read, context_.stop);
    report_progress(false);
  }
  if (const FileStatus closed = file.close(); !closed.ok()) {
    return file_failed("cannot write", part(), closed);
  }
  report_progress(true);
  if (length > 0 && offset_ < end) {
    return retry("the body ended after " + std::to_string(offset_ - start) + " of its " +
                 std::to_string(length) + " bytes");
  }
  // Without an announced size the end of the body is the end of the file.
  if (!total_) total_ = offset_;
  return finish();
}

Transfer::Step Transfer::finish() {
  // The size on disk, not the count of bytes written, decides.
  const std::optional<std::uint64_t> size = regular_file_size(part());
  if (!total_ || size != total_) {
    return restart_from_zero(quoted(part()) +
                             " is not the size the server announced; starting "
                             "over");
  }
  if (path_exists(target_)) {
    return failed(quoted(target_) + " appeared while " + quoted(part()) + " was written");
  }
  if (const FileStatus renamed = rename_file(part(), target_); !renamed.ok()) {
    return file_failed("cannot rename " + quoted(part()) + " to", target_, renamed);
  }
  return done(TaskResult::kCompleted);
}

Transfer::Step Transfer::restart_from_zero(const std::string& why) {
  context_.events.task_note(context_.index, why);
  offset_ = 0;
  total_.reset();
  PartFile file;
  if (const FileStatus emptied = file.open(part(), 0); !emptied.ok()) {
    return file_failed("cannot write", part(), emptied);
  }
  if (const FileStatus closed = file.close(); !closed.ok()) {
    return file_failed("cannot write", part(), closed);
  }
  return {};
}

bool Transfer::wait(milliseconds how_long) {
  const Clock::time_point until = Clock::now() + how_long;
  while (!stopping()) {
    const Clock::time_point now = Clock::now();
    if (now >= until) return true;
    std::this_thread::sleep_for(std::min<Clock::duration>(until - now, kStopCheckEvery));
  }
  return false;
}

void Transfer::report_progress(bool now) {
  const Clock::time_point at = Clock::now();
  if (!now && at - last_progress_ < kProgressEvery) return;
  last_progress_ = at;
  context_.events.task_progress(context_.index, offset_, total_.value_or(0));
}

Transfer::Step Transfer::done(TaskResult result, std::string reason) {
  outcome_.result = result;
  outcome_.reason = std::move(reason);
  outcome_.saved_as = target_;
  if (result == TaskResult::kAlreadyComplete) {
    outcome_.size = regular_file_size(target_).value_or(0);
  } else {
    outcome_.size = total_.value_or(offset_);
  }
  return {Step::Kind::kDone};
}

}  // namespace

TaskOutcome transfer_file(const DownloadTask& task, TransferContext& context) {
  return Transfer(task, context).run();
}

}  // namespace torvane::download
