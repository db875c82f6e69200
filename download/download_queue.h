// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "download/download_archive.h"
#include "download/download_events.h"
#include "download/download_task.h"
#include "download/run_downloads.h"

namespace torvane::download {

// Fetches one task's file; called on a worker's thread, one task at a time per worker. The
// outcome's end is reported by the queue, not by the transfer.
using TransferFunction = std::function<TaskOutcome(const DownloadTask& task, std::size_t index)>;

// Runs tasks with a number of workers. Each worker takes the next task not yet taken, in the
// tasks' order, and runs one transfer at a time; a transfer holds one connection at a time, so
// no more connections are open at once, to one host or to all together, than there are
// workers.
class DownloadQueue {
 public:
  static constexpr int kMostJobs = 16;
  // Below 1 counts as 1, above kMostJobs as kMostJobs. `archive` may be null: no archive.
  DownloadQueue(int jobs, DownloadEvents& events, DownloadArchive* archive,
                TransferFunction transfer);

  // Every task's outcome, each also reported through `task_finished`. A task the archive lists
  // is not fetched and ends as already complete; a task fetched whole, or found complete, is
  // added to the archive. Once `stop` is set no worker takes another task: the tasks no one
  // took end as stopped, reported after the workers have ended.
  DownloadSummary run(const std::vector<DownloadTask>& tasks, const std::atomic<bool>& stop);

 private:
  TaskOutcome run_one(const DownloadTask& task, std::size_t index);

  int jobs_;
  DownloadEvents& events_;
  DownloadArchive* archive_;
  TransferFunction transfer_;
};

}  // namespace torvane::download
