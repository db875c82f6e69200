// SPDX-License-Identifier: MIT
#include "cli/run_cli.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "cli/browser_cookies.h"
#include "cli/cli_options.h"
#include "cli/download_course.h"
#include "cli/handoff.h"
#include "cli/input_encoding.h"
#include "cli/input_text.h"
#include "cli/interrupt_flag.h"
#include "cli/lesson_output.h"
#include "cli/output_file.h"
#include "cli/proxy_environment.h"
#include "cli/startup_terminal.h"
#include "course/announcement.h"
#include "course/cookie_domains.h"
#include "course/course_outline.h"
#include "course/dwr_call.h"
#include "course/find_course_id.h"
#include "course/software_info.h"
#include "course/startup_check.h"
#include "download/finished_files.h"
#include "http/cookies_txt.h"
#include "http/firefox_profiles.h"
#include "text/codepage.h"
#include "text/terminal_text.h"

namespace torvane::cli {

using text::terminal_text;

namespace {

// When this many first lesson requests of a course (or all, in a shorter one) fail without
// reaching the platform host, its other lessons are not asked for: a wrong --platform-host
// would otherwise cost every lesson its retries.
constexpr int kLessonsToReachTheHost = 3;

void explain_no_lessons(std::ostream& err, const course::OutlineRequest& request,
                        const course::OutlineOutcome& outcome) {
  err << "torvane-cli: no lessons: ";
  if (!outcome.outline_outcome.succeeded()) {
    err << "the course-outline request to " << terminal_text(request.outline_address)
        << " failed: " << terminal_text(outcome.status_text);
  } else {
    err << "the course-outline answer held none";
  }
  err << '\n';
}

void explain_no_outline_address(std::ostream& err, std::string_view announcement_url,
                                const course::RequestStatus& announcement) {
  err << "torvane-cli: no lessons: the announcement page " << terminal_text(announcement_url);
  if (!announcement.outcome.succeeded()) {
    err << " could not be read";
    if (!announcement.text.empty()) err << " (" << terminal_text(announcement.text) << ')';
  } else {
    err << " gave no course-outline address";
  }
  err << '\n';
}

// Says how many lesson requests failed and why, each distinct message once with its count.
// Returns true when every one of them failed.
bool report_failed_lessons(std::ostream& err, const course::OutlineRequest& request,
                           const course::OutlineOutcome& outcome) {
  std::vector<std::pair<text::Text, int>> reasons;
  int failed = 0;
  for (std::size_t lesson = 0; lesson < outcome.lesson_outcomes.size(); ++lesson) {
    if (outcome.lesson_outcomes[lesson].succeeded()) continue;
    ++failed;
    const text::Text& status = outcome.lesson_status_texts[lesson];
    auto reason = reasons.begin();
    while (reason != reasons.end() && reason->first != status) ++reason;
    if (reason == reasons.end()) {
      reasons.emplace_back(status, 1);
    } else {
      ++reason->second;
    }
  }
  if (failed == 0) return false;
  const int total = static_cast<int>(outcome.lesson_outcomes.size());
  err << "torvane-cli: " << failed << " of " << total << " lesson requests to "
      << terminal_text(request.platform_host) << " failed: ";
  for (std::size_t i = 0; i < reasons.size(); ++i) {
    if (i > 0) err << "; ";
    err << terminal_text(reasons[i].first);
    if (reasons.size() > 1) {
      err << " (" << reasons[i].second << (reasons[i].second == 1 ? " lesson)" : " lessons)");
    }
  }
  err << '\n';
  return failed == total;
}

// Said when the first lesson requests all failed without reaching the platform host.
void explain_unreachable_host(std::ostream& err, const course::OutlineRequest& request,
                              const course::FetchOptions& fetch, int lessons_asked, int lessons) {
  const course::ProxyRoute proxy =
      course::proxy_route(fetch.proxy, course::lesson_video_address(request.platform_host));
  err << "torvane-cli: the platform host " << terminal_text(request.platform_host)
      << " could not be reached";
  if (!proxy.address.empty()) err << " through the proxy " << terminal_text(proxy.address);
  const int not_asked = lessons - lessons_asked;
  if (not_asked > 0) {
    err << ", so the other " << not_asked << (not_asked == 1 ? " lesson was" : " lessons were")
        << " not asked for";
  }
  err << (proxy.address.empty() ? " (check --platform-host)\n"
                                : " (check --platform-host and the proxy)\n");
}

// Said when the lesson answers came but none held an address: the platform gives a paid
// course's addresses only to a signed-in session.
void explain_no_addresses(std::ostream& err, const Options& options) {
  err << "torvane-cli: no lesson has an address: the lesson answers held none, as for a paid "
         "course without a signed-in session ";
  const bool from_file = !options.cookies_file.empty();
  const bool from_browser = options.firefox_profile.has_value();
  if (!from_file && !from_browser) {
    err << "(give the browser's cookies with --cookies FILE)\n";
    return;
  }
  err << "(the cookies from "
      << (from_file && from_browser ? "--cookies and --cookies-from-browser"
          : from_file               ? "--cookies"
                                    : "--cookies-from-browser")
      << " may have expired or be for another account)\n";
}

bool has_any_address(const std::vector<course::Lesson>& lessons) {
  return std::any_of(lessons.begin(), lessons.end(),
                     [](const course::Lesson& lesson) { return lesson.videos.any(); });
}

// A run's lessons as the terminal shows them while they resolve: with `show_progress`, a
// "lesson done/total" line that is rewritten in place.
class OutlineProgress final : public course::OutlineEvents {
 public:
  OutlineProgress(std::ostream& err, bool show_progress, const std::atomic<bool>& stop)
      : err_(err), show_(show_progress), stop_(stop) {}
  // A run that stopped early leaves its progress line open; this ends it.
  ~OutlineProgress() {
    if (open_) err_ << '\n';
  }
  OutlineProgress(const OutlineProgress&) = delete;
  OutlineProgress& operator=(const OutlineProgress&) = delete;

  // Ctrl-C during a download run ends the resolving too, after the request in flight.
  bool wanted() override { return !stop_.load(); }
  bool lessons_listed(const std::vector<course::Lesson>& lessons) override {
    total_ = lessons.size();
    return true;
  }
  bool lesson_resolved(std::size_t index, const course::Lesson&) override {
    if (!show_) return true;
    const std::size_t done = index + 1;
    open_ = done != total_;
    err_ << "\rlesson " << done << '/' << total_ << (open_ ? "" : "\n") << std::flush;
    return true;
  }
  void hint(std::string_view) override {}

 private:
  std::ostream& err_;
  bool show_;
  const std::atomic<bool>& stop_;
  bool open_ = false;
  std::size_t total_ = 0;
};

// The exit code once the output is complete: a write that failed overrides `code`. A reader
// that has gone away (a closed pipe, as after `| head`) ends the program without a message.
int finish_output(std::ostream& out, std::ostream& err, const CliContext& context, int code) {
  out.flush();
  if (out) return code;
  const int error = context.output_error ? context.output_error() : 0;
  if (error != EPIPE) {
    err << "torvane-cli: cannot write the output";
    if (error != 0) err << ": " << std::strerror(error);
    err << '\n';
  }
  return kExitOutputFailed;
}

// Everything one run shares between its courses.
struct Run {
  const Options& options;
  std::ostream& out;
  std::ostream& err;
  const CliContext& context;
  course::SoftwareInfo info{};
  course::FetchOptions fetch{};
  std::optional<http::CookieStore> cookies{};
  download::UniquePaths paths{};
  bool first_output = true;
  // With --download: how progress is shown, and the flag Ctrl-C sets.
  ProgressStyle progress = ProgressStyle::kPlain;
  std::atomic<bool> stop{false};
};

// Resolves one course and writes it out; returns its exit code.
int resolve_course(Run& run, const std::string& page_address, const text::Text& course_id) {
  const Options& options = run.options;
  std::ostream& err = run.err;
  const text::Text outline_address =
      options.outline_url.empty() ? run.info.download_url2 : options.outline_url;
  const course::OutlineRequest request{course_id, outline_address, options.settings.platform_host};
  course::OutlineOutcome outcome;
  {
    OutlineProgress progress(err, run.context.show_progress, run.stop);
    outcome = course::fetch_course_outline(progress, request, run.fetch);
  }
  if (run.stop.load()) return kExitInterrupted;
  std::vector<course::Lesson> lessons = std::move(outcome.outline);
  if (lessons.empty()) {
    explain_no_lessons(err, request, outcome);
    return kExitNoLessons;
  }

  const bool any_address = has_any_address(lessons);
  const bool first = std::exchange(run.first_output, false);
  int download_code = kExitLessons;
  if (!options.download && options.format == Format::kTsv) {
    write_tsv(run.out, lessons, first);
  } else if (!options.download && options.format == Format::kJsonl) {
    write_jsonl(run.out, lessons);
  } else {
    download::HandoffSettings settings;
    settings.qualities = options.qualities;
    settings.name_template = options.name_template;
    settings.output_dir = options.output_dir;
    settings.cookies = run.cookies ? &*run.cookies : nullptr;
    // A name is given to a lesson only where no file of someone else's is in the way.
    if (options.download) settings.name_is_free = download::name_is_free_under(options.output_dir);
    std::vector<std::string> warnings;
    const download::HandoffCourse course = download::prepare_handoff(
        std::move(lessons), course_id, page_address, settings, run.paths, warnings);
    // A course without any address is explained once below, not lesson by lesson. The json
    // format carries every lesson, with or without a file.
    if ((options.download || options.format != Format::kJson) && any_address) {
      for (const std::string& warning : warnings) err << "torvane-cli: " << warning << '\n';
      if (course.lessons.empty()) {
        err << "torvane-cli: no lesson has an address of the chosen qualities\n";
      }
    }
    if (options.download) {
      const DownloadRun download{
          options, run.fetch, run.out, err, run.progress, run.context.retry_delay, run.stop};
      download_code = download_course(download, course);
      if (download_code == kExitInterrupted) return download_code;
    } else if (options.format == Format::kAria2) {
      write_aria2(run.out, course);
    } else if (options.format == Format::kEf2) {
      write_ef2(run.out, course);
    } else if (options.format == Format::kM3u) {
      write_m3u(run.out, course, first);
    } else {
      write_json(run.out, course);
    }
  }
  const bool all_failed = report_failed_lessons(err, request, outcome);
  if (outcome.host_unreachable) {
    explain_unreachable_host(err, request, run.fetch,
                             static_cast<int>(outcome.lesson_outcomes.size()), outcome.lessons);
  }
  if (all_failed) return kExitLessonRequestsFailed;
  if (!any_address) {
    explain_no_addresses(err, options);
    return kExitNoAddresses;
  }
  // A lesson whose request failed has no file: a download that leaves it out is incomplete.
  const bool some_failed =
      std::any_of(outcome.lesson_outcomes.begin(), outcome.lesson_outcomes.end(),
                  [](const http::RequestOutcome& lesson) { return !lesson.succeeded(); });
  if (options.download && some_failed) return kExitDownloadsFailed;
  return download_code;
}

course::ProxySettings chosen_proxy(const Options& options, const CliContext& context,
                                   std::ostream& err) {
  if (options.proxy) return course::ProxySettings{*options.proxy, *options.proxy, {}};
  std::string warning;
  course::ProxySettings proxy = proxy_from_environment(context.environment, warning);
  if (!warning.empty()) err << "torvane-cli: " << warning;
  return proxy;
}

}  // namespace

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const CliContext& context) {
  const ParsedOptions parsed = parse_options(args, context.defaults);
  if (!parsed.options) {
    err << "torvane-cli: " << parsed.error << "\nTry 'torvane-cli --help'.\n";
    return kExitUsage;
  }
  const Options& options = *parsed.options;
  if (options.help) {
    out << help_text();
    return finish_output(out, err, context, kExitLessons);
  }
  if (options.version) {
    out << "torvane-cli " << course::kOwnVersion << '\n';
    return finish_output(out, err, context, kExitLessons);
  }

  std::vector<std::string> addresses = options.page_addresses;
  if (!options.batch_file.empty()) {
    std::string error;
    const std::optional<std::string> content = read_input(options.batch_file, context.input, error);
    if (!content) {
      err << "torvane-cli: --batch-file: " << error << '\n';
      return kExitUsage;
    }
    const InputText text = decode_input_text(*content);
    if (text.error_line != 0) {
      err << "torvane-cli: --batch-file: " << options.batch_file << " line " << text.error_line
          << ": " << text.error << '\n';
      return kExitUsage;
    }
    for (std::string& address : batch_addresses(text.utf8)) addresses.push_back(std::move(address));
    if (addresses.empty()) {
      err << "torvane-cli: no page address given (the batch file holds none)\n";
      return kExitUsage;
    }
  }

  std::optional<std::vector<http::StoredCookie>> cookies;
  if (!options.cookies_file.empty()) {
    std::string error;
    const std::optional<std::string> content =
        read_input(options.cookies_file, context.input, error);
    if (!content) {
      err << "torvane-cli: --cookies: " << error << '\n';
      return kExitUsage;
    }
    http::CookiesTxt read = http::read_cookies_txt(*content);
    if (read.error_line != 0) {
      err << "torvane-cli: --cookies: " << options.cookies_file << " line " << read.error_line
          << ": " << read.error << '\n';
      return kExitUsage;
    }
    cookies = std::move(read.cookies);
  }
  if (options.firefox_profile) {
    const std::vector<std::string> domains = course::platform_cookie_domains(
        options.settings.platform_host, text::gbk_to_utf8(options.outline_url));
    BrowserCookies read = read_browser_cookies(
        *options.firefox_profile, http::firefox_root_folders(), domains, http::unix_now());
    if (!read.error.empty()) {
      err << "torvane-cli: --cookies-from-browser: " << read.error << '\n';
      return kExitUsage;
    }
    cookies = merge_cookie_sources(cookies.value_or(std::vector<http::StoredCookie>{}),
                                   std::move(read.cookies));
  }

  // Course IDs are checked before the announcement is read, which may take a while.
  int worst = kExitLessons;
  std::vector<std::pair<std::string, text::Text>> courses;
  for (const std::string& address : addresses) {
    const std::optional<text::Text> course_id = course::find_course_id(text::utf8_to_gbk(address));
    if (!course_id) {
      err << "torvane-cli: no course ID (six or more digits, starting with 1 to 9) in the "
             "address";
      if (addresses.size() > 1) err << " '" << terminal_text(text::utf8_to_gbk(address)) << '\'';
      err << '\n';
      worst = kExitUsage;
      continue;
    }
    courses.emplace_back(address, *course_id);
  }
  if (courses.empty()) return worst;

  std::unique_ptr<OutputFile> file;
  std::ostream* sink = &out;
  if (!options.output_file.empty()) {
    std::string error;
    file = OutputFile::open(options.output_file, error);
    if (!file) {
      err << "torvane-cli: cannot write " << options.output_file << ": " << error << '\n';
      return kExitOutputFailed;
    }
    sink = &file->stream();
  }

  Run run{options, *sink, err, context};
  if (options.download) {
    run.progress = options.progress;
    if (run.progress == ProgressStyle::kAuto) {
      const bool redraws = context.output_redraws && context.output_redraws();
      run.progress = redraws ? ProgressStyle::kTerminal : ProgressStyle::kPlain;
    }
  }
  // Ctrl-C stops a download cleanly, its ".part" files kept for the next run; anything else it
  // ends at once, as ever.
  std::optional<InterruptFlag> interrupt;
  if (options.download && context.catch_interrupt) interrupt.emplace(run.stop);
  if (cookies) run.cookies.emplace(std::move(*cookies));
  run.fetch.cookies = run.cookies ? &*run.cookies : nullptr;
  run.fetch.proxy = chosen_proxy(options, context, err);
  run.fetch.timeout_seconds = options.timeout_seconds;
  run.fetch.retries = options.retries;
  run.fetch.retry_delay = context.retry_delay;
  run.fetch.pause = std::chrono::milliseconds(std::llround(options.sleep_requests * 1000));
  run.fetch.jobs = options.jobs;
  run.fetch.stop_after_unreachable = kLessonsToReachTheHost;

  // The announcement goes out the way the platform requests do: same proxy, same time-out.
  StartupTerminal view(err);
  course::RequestStatus announcement_status;
  course::startup_check(view, run.info, options.settings.announcement_url, &announcement_status,
                        course::kAnnouncementFetchBound, run.fetch);
  if (view.ended_with()) {
    if (course::announces_other_version(run.info)) {
      if (!course::is_web_address(run.info.download_url1)) {
        err << "torvane-cli: the announced download address is not a web address\n";
      }
      return kExitOtherVersion;
    }
    return kExitNotUsable;
  }
  // Without an outline address there is nothing to ask.
  if (run.info.download_url2.empty() && options.outline_url.empty()) {
    explain_no_outline_address(err, options.settings.announcement_url, announcement_status);
    return kExitNoLessons;
  }

  bool any_course_resolved = false;
  for (const auto& [address, course_id] : courses) {
    if (courses.size() > 1 && context.show_progress) {
      err << "course " << terminal_text(course_id) << '\n';
    }
    const int code = resolve_course(run, address, course_id);
    any_course_resolved = any_course_resolved || code == kExitLessons;
    worst = std::max(worst, code);
    if (!*sink) break;
    if (run.stop.load()) {
      err << "torvane-cli: stopped; the .part files are kept, and the same command resumes "
             "them\n";
      worst = kExitInterrupted;
      break;
    }
  }
  if (file) {
    // Without a course resolved the output file keeps what it held.
    if (!any_course_resolved && *sink) return worst;
    std::string error;
    if (!file->commit(error)) {
      err << "torvane-cli: cannot write " << options.output_file << ": " << error << '\n';
      return kExitOutputFailed;
    }
    return worst;
  }
  return finish_output(out, err, context, worst);
}

}  // namespace torvane::cli
