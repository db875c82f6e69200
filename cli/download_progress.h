// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "cli/cli_options.h"
#include "download/download_events.h"
#include "download/run_downloads.h"

namespace torvane::cli {

using ProgressClock = std::function<std::chrono::steady_clock::time_point()>;

// A course's downloads as the user (or a program reading the output) follows them. The events
// come from the downloader's worker threads; every implementation is thread-safe.
class DownloadProgress : public download::DownloadEvents {
 public:
  // Before the first event.
  virtual void run_started() {}
  // A few times a second while the run lasts, so that what moves with time alone (speeds, time
  // left) moves when no byte arrives.
  virtual void refresh() {}
  // After the last event.
  virtual void run_ended(const download::DownloadSummary& summary) = 0;
};

// The renderer for `style` (not kAuto), writing to `out`. `tasks` are the run's, in its order,
// and outlive the renderer.
std::unique_ptr<DownloadProgress> make_download_progress(
    ProgressStyle style, std::ostream& out, const std::vector<download::DownloadTask>& tasks,
    ProgressClock clock);

}  // namespace torvane::cli
