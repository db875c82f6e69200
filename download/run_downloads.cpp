// SPDX-License-Identifier: MIT
#include "download/run_downloads.h"

#include <memory>

#include "download/download_archive.h"
#include "download/download_queue.h"
#include "download/rate_limiter.h"
#include "download/transfer_file.h"
#include "http/platform_win_http.h"

namespace torvane::download {

namespace {

// Every task failed for a reason that concerns the whole run.
DownloadSummary failed_run(const std::vector<DownloadTask>& tasks, DownloadEvents& events,
                           const std::string& error) {
  // `stopped` stays false, because nothing ran.
  DownloadSummary summary;
  summary.error = error;
  for (std::size_t index = 0; index < tasks.size(); ++index) {
    TaskOutcome outcome;
    outcome.result = TaskResult::kFailed;
    outcome.reason = error;
    // One finished event is sent per task, in index order, before the summary returns, so
    // listeners still see every task end.
    events.task_finished(index, outcome);
    summary.outcomes.push_back(std::move(outcome));
  }
  return summary;
}

}  // namespace

DownloadSummary run_downloads(const std::vector<DownloadTask>& tasks,
                              const DownloadSettings& settings, DownloadEvents& events,
                              AddressRenewal& renewal, const std::atomic<bool>& stop) {
  std::unique_ptr<DownloadArchive> archive;
  if (!settings.archive.empty()) {
    std::string error;
    // When an archive was asked for but cannot be opened, every task fails with its error and
    // nothing is fetched.
    archive = DownloadArchive::open(settings.archive, error);
    if (!archive) return failed_run(tasks, events, error);
  }
  // One limiter is shared by reference through every transfer's context, so the cap applies to all
  // workers together. It lives until the queue's run returns.
  RateLimiter limiter(settings.limit_bytes_per_second);
  // Each transfer gets a service of its own, so no state is shared between the workers' requests.
  const auto transfer = [&](const DownloadTask& task, std::size_t index) {
    // The context refers into this service, so the service must last until transfer_file returns,
    // which it does because it is destroyed at the end of the lambda.
    const std::unique_ptr<http::WinHttpApi> api = http::make_platform_win_http();
    TransferContext context{*api, settings, events, renewal, limiter, stop, index};
    return transfer_file(task, context);
  };
  // A null archive pointer means no archive was set.
  DownloadQueue queue(settings.jobs, events, archive.get(), transfer);
  return queue.run(tasks, stop);
}

}  // namespace torvane::download
