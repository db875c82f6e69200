// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "download/download_events.h"
#include "download/download_task.h"

namespace torvane::download {

struct DownloadSettings {
  int jobs = 2;                              // files at once, 1 to 16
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
  bool stopped = false;               // `stop` was set before every task ended
};

// Runs every task with `settings.jobs` workers and gives how each ended. Setting `stop` ends
// the run soon: transfers in flight end as stopped, their ".part" files kept.
DownloadSummary run_downloads(const std::vector<DownloadTask>& tasks,
                              const DownloadSettings& settings, DownloadEvents& events,
                              AddressRenewal& renewal, const std::atomic<bool>& stop);

}  // namespace torvane::download
