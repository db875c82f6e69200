// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "download/address_renewal.h"
#include "download/download_events.h"
#include "download/download_task.h"

namespace torvane::download {

struct DownloadSettings {
  int jobs = 2;  // files at once, 1 to 16; fewer counts as 1, more as 16
  std::uint64_t limit_bytes_per_second = 0;  // for the whole queue, averaged; 0: no limit
  int retries = 3;           // tries after the first, per file, for transient faults
  int timeout_seconds = 30;  // a silence this long ends a try
  std::string proxy;         // "host:port"; empty: none
  std::string proxy_user, proxy_password;
  std::string user_agent;  // empty: the request engine's own
  std::string archive;     // the download archive's path; empty: none
  // The wait before a file's first retry, doubled for each further one; the longest wait, which
  // also caps a server's Retry-After.
  std::chrono::milliseconds retry_wait{1000};
  std::chrono::milliseconds retry_wait_cap{std::chrono::seconds(60)};
};

struct DownloadSummary {
  std::vector<TaskOutcome> outcomes;  // one per task, in the tasks' order
  bool stopped = false;               // some task ended as stopped
  // Why the run fetched nothing (the download archive could not be read or written); every
  // outcome is then failed with this reason. Empty otherwise.
  std::string error;
};

// Runs every task with `settings.jobs` workers and gives how each ended, each also reported
// through `events.task_finished`. The workers take the tasks in order and each holds at most
// one connection at a time, so no host sees more than `settings.jobs` of them; all share one
// rate limit. Tasks the download archive lists are not fetched; finished ones are added to it.
// Setting `stop` ends the run soon: no task is taken any more, transfers in flight end as
// stopped with their ".part" files kept, and the tasks not taken end as stopped.
DownloadSummary run_downloads(const std::vector<DownloadTask>& tasks,
                              const DownloadSettings& settings, DownloadEvents& events,
                              AddressRenewal& renewal, const std::atomic<bool>& stop);

}  // namespace torvane::download
