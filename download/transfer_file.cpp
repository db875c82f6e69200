// SPDX-License-Identifier: MIT
#include "download/transfer_file.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "download/file_lock.h"
#include "download/file_suffixes.h"
#include "download/finished_files.h"
#include "download/part_file.h"
#include "download/part_meta.h"
#include "download/run_downloads.h"
#include "download/transfer_rules.h"
#include "http/outcome_kinds.h"
#include "http/web_exchange.h"
#include "text/codepage.h"
#include "text/gbk_text.h"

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
// Bytes already on disk that are fetched again and compared before a ".part" whose server gave
// no validator is continued.
constexpr std::uint64_t kOverlapBytes = 64 * 1024;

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

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// One task's transfer: the file it writes, how far it got and what it knows of the file the
// ".part" holds, driven by one loop until the file is complete, or failed, or the run stops.
class Transfer {
 public:
  Transfer(const DownloadTask& task, TransferContext& context)
      : task_(task), context_(context), address_(task.address), target_(task.target) {
    kept_.lesson = lesson_key(task);
  }

  TaskOutcome run();

 private:
  void run_locked();
  // What one request came to.
  struct Step {
    enum class Kind { kAgain, kRetry, kRenew, kDone };
    Kind kind = Kind::kAgain;
    std::string reason{};
    std::optional<std::chrono::seconds> retry_after{};
  };

  std::string part() const { return target_ + std::string(kPartSuffix); }
  bool stopping() const { return context_.stop.load(); }
  // Where the next request starts: the ".part"'s end, or, when nothing proves the server still
  // has the same file, far enough before it to compare what is on disk.
  std::uint64_t request_start() const {
    if (offset_ == 0 || kept_.has_validators()) return offset_;
    return offset_ - std::min(offset_, kOverlapBytes);
  }

  bool adopt_part();
  // True when a file under the final name has decided the task's end (in `outcome_`).
  bool ends_at_final_file();
  Step attempt();
  Step receive(http::WebExchange& exchange, int status, std::uint64_t asked_from);
  Step write_body(http::WebExchange& exchange, std::uint64_t start, std::uint64_t length);
  Step satisfied(http::WebExchange& exchange);
  Step finish();
  Step restart_from_zero(const std::string& why);
  bool same_file(http::WebExchange& exchange) const;
  PartMeta answer_meta(http::WebExchange& exchange) const;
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
  // The lesson and what its server said of the file the ".part" holds; its validators are
  // empty while nothing is known of that file.
  PartMeta kept_;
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
  // The ".part" is this run's alone while it is written, read back and renamed: another run
  // (another process, or another batch of the window) that holds it is left to finish it.
  LockAttempt attempt = FileLock::try_lock(part());
  if (attempt.state == LockState::kBusy) {
    (void)done(TaskResult::kBusy, std::string(kBusyReason));
    return outcome_;
  }
  if (attempt.state != LockState::kLocked) {
    (void)failed("cannot lock " + quoted(part()) + ": " + attempt.error);
    return outcome_;
  }
  run_locked();
  // Taking the lock made the ".part" when there was none; an empty one keeps nothing.
  if (regular_file_size(part()) == std::optional<std::uint64_t>(0)) {
    (void)remove_file(part());
    remove_part_meta(part());
  }
  return outcome_;
}

void Transfer::run_locked() {
  if (ends_at_final_file() || !adopt_part()) return;
  int failures = 0;
  int renewals = 0;
  for (;;) {
    if (stopping()) {
      (void)done(TaskResult::kStopped);
      return;
    }
    if (total_ && offset_ == *total_ && offset_ > 0) {
      if (const Step step = finish(); step.kind == Step::Kind::kDone) return;
      continue;
    }

    const Step step = attempt();
    switch (step.kind) {
      case Step::Kind::kDone:
        return;
      case Step::Kind::kAgain:
        break;
      case Step::Kind::kRetry:
        if (++failures > context_.settings.retries) {
          (void)failed(step.reason);
          return;
        }
        context_.events.task_note(
            context_.index, step.reason + "; trying again (" + std::to_string(failures) + " of " +
                                std::to_string(context_.settings.retries) + ")");
        if (!wait(retry_wait(failures, context_.settings.retry_wait,
                             context_.settings.retry_wait_cap, step.retry_after))) {
          (void)done(TaskResult::kStopped);
          return;
        }
        break;
      case Step::Kind::kRenew: {
        if (renewals == kMaxRenewals) {
          (void)failed(step.reason + ", also at the " + std::to_string(kMaxRenewals) +
                       " addresses the platform gave again");
          return;
        }
        ++renewals;
        std::optional<std::string> renewed = context_.renewal.renew_address(task_);
        if (!renewed || renewed->empty()) {
          (void)failed(step.reason + ", and the platform gave no new address");
          return;
        }
        address_ = std::move(*renewed);
        context_.events.task_note(context_.index,
                                  step.reason + "; asked the platform for a new address");
        break;
      }
    }
  }
}

bool Transfer::ends_at_final_file() {
  // A file under the final name is never written to: it is this lesson's finished file, or
  // someone else's.
  if (!path_exists(target_)) return false;
  const std::optional<std::uint64_t> size = regular_file_size(target_);
  if (const std::optional<FinishedFile> finished = finished_file(target_);
      finished && finished->lesson == kept_.lesson) {
    if (size == finished->size) {
      (void)done(TaskResult::kAlreadyComplete);
    } else {
      (void)failed(quoted(target_) + " has changed since it was downloaded; it is left alone");
    }
    return true;
  }
  // Renamed from this lesson's ".part" by a run that ended before it could record the file (the
  // lock has made an empty ".part" under the old name since).
  if (const std::optional<PartMeta> meta = read_part_meta(part());
      meta && meta->lesson == kept_.lesson && meta->total && size == meta->total &&
      regular_file_size(part()).value_or(0) == 0) {
    if (const FileStatus recorded = record_finished_file(target_, {kept_.lesson, *size});
        !recorded.ok()) {
      context_.events.task_note(
          context_.index, "cannot record " + quoted(target_) + " as finished: " + recorded.error);
    }
    remove_part_meta(part());
    (void)done(TaskResult::kAlreadyComplete);
    return true;
  }
  (void)failed(quoted(target_) + " is there already and is not this lesson's file; it is left " +
               "alone");
  return true;
}

bool Transfer::adopt_part() {
  offset_ = regular_file_size(part()).value_or(0);
  if (offset_ == 0) {
    remove_part_meta(part());
    return true;
  }
  const std::optional<PartMeta> meta = read_part_meta(part());
  if (meta && meta->lesson != kept_.lesson) {
    (void)failed(quoted(part()) + " holds another lesson's file (" + meta->lesson +
                 "); it is left alone");
    return false;
  }
  // A ".part" without a sidecar (cut short before its first answer was kept, or left by an
  // older version) is continued only once its last bytes are found again on the server.
  if (meta) {
    kept_ = *meta;
    total_ = meta->total;
  }
  return true;
}

Transfer::Step Transfer::attempt() {
  const std::uint64_t asked_from = request_start();
  std::string lines = "Accept-Encoding: identity";
  if (offset_ > 0) {
    lines += "\r\nRange: bytes=" + std::to_string(asked_from) + "-";
    // A server whose file changed since the ".part" began answers with the whole new file.
    if (is_strong_entity_tag(kept_.entity_tag)) {
      lines += "\r\nIf-Range: " + kept_.entity_tag;
    } else if (!kept_.last_modified.empty()) {
      lines += "\r\nIf-Range: " + kept_.last_modified;
    }
  }
  const std::pair<std::string_view, const std::string&> optional_lines[] = {
      {"Referer", task_.referer}, {"User-Agent", context_.settings.user_agent}};
  for (const auto& [name, value] : optional_lines) {
    if (!value.empty()) lines += "\r\n" + std::string(name) + ": " + text::utf8_to_gbk(value);
  }
  // The cookie belongs to the address's own origin: a redirect elsewhere goes without it.
  const std::string lines_with_cookie =
      task_.cookie.empty() ? lines : lines + "\r\nCookie: " + text::utf8_to_gbk(task_.cookie);
  const DownloadSettings& settings = context_.settings;
  http::ExchangeRequest request;
  request.no_redirect = true;
  request.proxy = settings.proxy;
  request.proxy_user = settings.proxy_user;
  request.proxy_password = settings.proxy_password;
  request.timeout_seconds = settings.timeout_seconds;
  // A stop ends every wait of the exchange at once, not when the time-out runs out.
  request.cancel = &context_.stop;

  std::optional<http::WebExchange> hop;
  std::string url = address_;
  int status = 0;
  for (int redirects = 0;; ++redirects) {
    const std::string ascii_url = ascii_address(url);
    request.url = ascii_url;
    request.extra_headers = same_origin(url, address_) ? lines_with_cookie : lines;
    hop.emplace(context_.api);
    if (const http::RequestFailure failure = hop->open(request);
        failure != http::RequestFailure::kNone) {
      const http::OutcomeKind kind = http::outcome_kind({.failure = failure});
      if (kind == http::OutcomeKind::kCancelled || stopping()) return done(TaskResult::kStopped);
      std::string reason =
          "the request failed (" + text::gbk_to_utf8(http::failure_message(failure)) + ")";
      // A failure before any answer is worth another try when the network may be to blame.
      if (http::worth_retrying(kind)) return retry(std::move(reason));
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
      return satisfied(exchange);
    case StatusStep::kBody:
      return receive(exchange, status, asked_from);
  }
  return failed("the server answered " + status_text);
}

PartMeta Transfer::answer_meta(http::WebExchange& exchange) const {
  PartMeta meta;
  meta.lesson = kept_.lesson;
  meta.total = total_;
  if (const std::optional<text::Text> tag = exchange.header("ETag")) meta.entity_tag = *tag;
  if (const std::optional<text::Text> date = exchange.header("Last-Modified")) {
    meta.last_modified = *date;
  }
  return meta;
}

bool Transfer::same_file(http::WebExchange& exchange) const {
  // Every validator kept must come back unchanged; a server that drops one proves nothing.
  const PartMeta now = answer_meta(exchange);
  if (!kept_.entity_tag.empty() && !same_entity_tag(kept_.entity_tag, now.entity_tag)) {
    return false;
  }
  return kept_.last_modified.empty() || kept_.last_modified == now.last_modified;
}

Transfer::Step Transfer::satisfied(http::WebExchange& exchange) {
  // Nothing at or past the ".part"'s size: complete only when that is the whole file's size.
  const std::optional<text::Text> value = exchange.header("Content-Range");
  const std::optional<ContentRange> range = value ? parse_content_range(*value) : std::nullopt;
  if (offset_ == 0) return failed("the server answered HTTP 416 to a request for the whole file");
  if (range && range->total && *range->total == offset_ && (!total_ || *total_ == offset_) &&
      kept_.has_validators() && same_file(exchange)) {
    total_ = offset_;
    return finish();
  }
  return restart_from_zero(
      "the server has no bytes past the " + std::to_string(offset_) + " on disk (HTTP 416, " +
      (range && range->total ? "total " + std::to_string(*range->total) : "no total") +
      "); starting over");
}

Transfer::Step Transfer::receive(http::WebExchange& exchange, int status,
                                 std::uint64_t asked_from) {
  // Coded bytes are not the video, and a range of them cannot be joined to others.
  if (const std::optional<text::Text> coding = exchange.header("Content-Encoding");
      coding && !coding->empty() && !text::equals_ignoring_case(*coding, "identity")) {
    return failed("the server sent the video coded (Content-Encoding: " +
                  text::gbk_to_utf8(*coding) + ") instead of the file itself; nothing was saved");
  }
  if (status == 200) {
    // The whole file, whatever was asked for: it replaces what the ".part" holds.
    if (offset_ > 0) {
      context_.events.task_note(context_.index,
                                "the server sent the whole file instead of the rest (the file "
                                "may have changed); starting over");
    }
    const std::uint64_t length = exchange.expected_body_size();
    if (length > 0) {
      total_ = length;
    } else {
      total_.reset();
    }
    offset_ = 0;
    kept_ = answer_meta(exchange);
    if (const FileStatus kept = write_part_meta(part(), kept_); !kept.ok()) {
      return file_failed("cannot write", part_meta_path(part()), kept);
    }
    return write_body(exchange, 0, length);
  }
  // 206: only the range asked for, of the total already known, is taken.
  const std::optional<text::Text> value = exchange.header("Content-Range");
  const std::optional<ContentRange> range = value ? parse_content_range(*value) : std::nullopt;
  // The rest was asked for: the range must run from where it was asked to the end of a total
  // that agrees with the one already known.
  if (!range || !range->first || !range->total || *range->first != asked_from ||
      *range->last + 1 != *range->total || (total_ && *range->total != *total_)) {
    const std::string got = value ? quoted(text::gbk_to_utf8(*value)) : "no Content-Range";
    if (offset_ == 0) return failed("the server answered a range that was not asked for: " + got);
    return restart_from_zero("the server answered " + got + " to a request from byte " +
                             std::to_string(asked_from) + "; starting over");
  }
  if (kept_.has_validators() && !same_file(exchange)) {
    return restart_from_zero(
        "the server's file is not the one the .part was begun from (its "
        "ETag or Last-Modified changed); starting over");
  }
  total_ = range->total;
  return write_body(exchange, asked_from, *range->last - *range->first + 1);
}

Transfer::Step Transfer::write_body(http::WebExchange& exchange, std::uint64_t start,
                                    std::uint64_t length) {
  if (!started_) {
    started_ = true;
    context_.events.task_started(context_.index, offset_, total_.value_or(0));
  }
  // Bytes before the ".part"'s end were asked for again to prove the server's file is the one
  // on disk: they are compared, not written.
  const std::uint64_t overlap = offset_ > start ? offset_ - start : 0;
  std::string on_disk;
  if (overlap > 0) {
    std::optional<std::string> read =
        read_file_part(part(), start, static_cast<std::size_t>(overlap));
    if (!read || read->size() != overlap) {
      return restart_from_zero("cannot read back the end of " + quoted(part()) + "; starting over");
    }
    on_disk = std::move(*read);
  }
  std::uint64_t compared = 0;
  PartFile file;
  if (overlap == 0) {
    if (const FileStatus opened = file.open(part(), start); !opened.ok()) {
      return file_failed("cannot write", part(), opened);
    }
    offset_ = start;
  }
  piece_.resize(kPieceBytes);
  std::uint64_t received = 0;
  for (;;) {
    if (stopping()) return done(TaskResult::kStopped);
    const std::optional<std::uint32_t> available = exchange.wait_for_body();
    if (stopping()) return done(TaskResult::kStopped);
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
      if (stopping()) return done(TaskResult::kStopped);
      return retry("the connection broke after " + std::to_string(offset_) + " bytes");
    }
    if (length > 0 && received + *read > length) {
      return failed("the server sent more than the " + std::to_string(length) +
                    " bytes it announced");
    }
    received += *read;
    outcome_.fetched += *read;
    context_.limiter.consume(*read, context_.stop);
    std::span<const std::uint8_t> bytes(piece_.data(), *read);
    if (compared < overlap) {
      const auto count =
          static_cast<std::size_t>(std::min<std::uint64_t>(overlap - compared, bytes.size()));
      if (std::memcmp(bytes.data(), on_disk.data() + compared, count) != 0) {
        return restart_from_zero("the server's bytes before byte " + std::to_string(offset_) +
                                 " differ from those on disk: its file has changed; starting "
                                 "over");
      }
      compared += count;
      bytes = bytes.subspan(count);
      if (compared < overlap) continue;
      // Proven: the ".part" is the start of this file, and the rest goes after it.
      if (const FileStatus opened = file.open(part(), offset_); !opened.ok()) {
        return file_failed("cannot write", part(), opened);
      }
      kept_ = answer_meta(exchange);
      if (const FileStatus kept = write_part_meta(part(), kept_); !kept.ok()) {
        return file_failed("cannot write", part_meta_path(part()), kept);
      }
    }
    if (bytes.empty()) continue;
    if (const FileStatus written = file.write(bytes); !written.ok()) {
      return file_failed("cannot write", part(), written);
    }
    offset_ += bytes.size();
    report_progress(false);
  }
  if (compared < overlap) {
    return retry("the body ended after " + std::to_string(received) + " of its " +
                 std::to_string(length) + " bytes");
  }
  if (const FileStatus closed = file.close(); !closed.ok()) {
    return file_failed("cannot write", part(), closed);
  }
  report_progress(true);
  if (length > 0 && received < length) {
    return retry("the body ended after " + std::to_string(received) + " of its " +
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
  // The record makes the file this lesson's for later runs; the sidecar does until it has.
  if (const FileStatus recorded = record_finished_file(target_, {kept_.lesson, *size});
      !recorded.ok()) {
    context_.events.task_note(
        context_.index, "cannot record " + quoted(target_) + " as finished: " + recorded.error);
  } else {
    remove_part_meta(part());
  }
  return done(TaskResult::kCompleted);
}

Transfer::Step Transfer::restart_from_zero(const std::string& why) {
  context_.events.task_note(context_.index, why);
  offset_ = 0;
  total_.reset();
  const std::string lesson = kept_.lesson;
  kept_ = PartMeta{};
  kept_.lesson = lesson;
  remove_part_meta(part());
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
