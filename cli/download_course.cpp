// SPDX-License-Identifier: MIT
#include "cli/download_course.h"

#include <optional>

#include "cli/run_cli.h"
#include "download/download_tasks.h"
#include "download/lesson_address_renewal.h"
#include "download/run_downloads.h"
#include "runtime/periodic_ticker.h"
#include "text/terminal_text.h"

namespace torvane::cli {

namespace {

// The request engine's own time-out, for a run that names none.
constexpr int kDefaultTimeoutSeconds = 30;
constexpr std::chrono::milliseconds kRefreshInterval{250};

download::DownloadSettings download_settings(const DownloadRun& run,
                                             const std::vector<download::DownloadTask>& tasks) {
  const Options& options = run.options;
  download::DownloadSettings settings;
  settings.jobs = options.download_jobs;
  settings.limit_bytes_per_second = options.limit_rate;
  settings.retries = options.retries;
  settings.timeout_seconds =
      options.timeout_seconds > 0 ? options.timeout_seconds : kDefaultTimeoutSeconds;
  // The run has one proxy: the one for the course's first file. The files of a course come from
  // one video host, so the others take the same road.
  if (!tasks.empty()) {
    const course::ProxyRoute route = course::proxy_route(run.fetch.proxy, tasks.front().address);
    settings.proxy = route.address;
    settings.proxy_user = route.user;
    settings.proxy_password = route.password;
  }
  settings.archive = options.download_archive;
  settings.retry_wait = run.retry_wait;
  return settings;
}

std::string lesson_label(const download::DownloadTask& task) {
  return "lesson " + std::to_string(task.lesson_number) + " (" +
         text::terminal_text_utf8(task.lesson_name) + ")";
}

}  // namespace

int download_course(const DownloadRun& run, const download::HandoffCourse& course) {
  const std::vector<download::DownloadTask> tasks = download::download_tasks(course);
  if (tasks.empty()) return kExitLessons;
  const download::DownloadSettings settings = download_settings(run, tasks);
  const std::unique_ptr<DownloadProgress> progress = make_download_progress(
      run.style, run.out, tasks, [] { return std::chrono::steady_clock::now(); });
  download::LessonAddressRenewal renewal(run.options.settings.platform_host, run.fetch);
  download::DownloadSummary summary;
  progress->run_started();
  {
    std::optional<runtime::PeriodicTicker> ticker;
    if (run.style == ProgressStyle::kTerminal) {
      ticker.emplace(kRefreshInterval, [&progress] { progress->refresh(); });
    }
    summary = download::run_downloads(tasks, settings, *progress, renewal, run.stop);
  }
  progress->run_ended(summary);
  run.out.flush();

  if (!summary.error.empty()) {
    // One reason for every file: said once.
    run.err << "torvane-cli: no file of course " << text::terminal_text_utf8(course.course_id)
            << " was downloaded: " << text::terminal_text_utf8(summary.error) << '\n';
    return kExitDownloadsFailed;
  }
  bool failed = false;
  for (std::size_t index = 0; index < tasks.size() && index < summary.outcomes.size(); ++index) {
    const download::TaskOutcome& outcome = summary.outcomes[index];
    // A file left to another run is not complete: the run does not say it is.
    if (outcome.result == download::TaskResult::kBusy) {
      failed = true;
      run.err << "torvane-cli: " << lesson_label(tasks[index])
              << " skipped: " << download::kBusyReason << '\n';
      continue;
    }
    if (outcome.result != download::TaskResult::kFailed) continue;
    failed = true;
    run.err << "torvane-cli: " << lesson_label(tasks[index])
            << " failed: " << text::terminal_text_utf8(outcome.reason) << '\n';
  }
  if (summary.stopped || run.stop.load()) return kExitInterrupted;
  return failed ? kExitDownloadsFailed : kExitLessons;
}

}  // namespace torvane::cli
