// SPDX-License-Identifier: MIT
#include "download/download_queue.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

namespace torvane::download {

// Clamps the worker count to 1..kMostJobs, so 0 gives one worker and 40 gives sixteen.
DownloadQueue::DownloadQueue(int jobs, DownloadEvents& events, DownloadArchive* archive,
                             TransferFunction transfer)
    : jobs_(std::clamp(jobs, 1, kMostJobs)),
      events_(events),
      archive_(archive),
      transfer_(std::move(transfer)) {}

TaskOutcome DownloadQueue::run_one(const DownloadTask& task, std::size_t index) {
  // An archived task returns before the transfer and before the archive step below, so it is never
  // added twice.
  if (archive_ != nullptr && archive_->contains(task)) {
    TaskOutcome skipped;
    skipped.result = TaskResult::kAlreadyComplete;
    skipped.reason = "listed in the download archive";
    return skipped;
  }
  TaskOutcome outcome;
  // A thread's exception would end the program; it ends this task instead.
  try {
    outcome = transfer_(task, index);
  } catch (const std::exception& error) {
    outcome = {};
    outcome.result = TaskResult::kFailed;
    outcome.reason = error.what();
  }
  // A transfer that found the file already there counts as finished too, so it is archived like a
  // fresh download.
  const bool finished =
      outcome.result == TaskResult::kCompleted || outcome.result == TaskResult::kAlreadyComplete;
  if (finished && archive_ != nullptr) {
    // A failed archive write is only reported as a note; the task's outcome stays as it was.
    if (std::string error; !archive_->add(task, error)) events_.task_note(index, error);
  }
  return outcome;
}

DownloadSummary DownloadQueue::run(const std::vector<DownloadTask>& tasks,
                                   const std::atomic<bool>& stop) {
  std::vector<std::optional<TaskOutcome>> ended(tasks.size());
  // fetch_add hands each index to exactly one worker, so each slot of `ended` has a single writer
  // and needs no lock.
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    while (!stop.load()) {
      const std::size_t index = next.fetch_add(1);
      // A task taken as the stop came is left as no one's.
      if (index >= tasks.size() || stop.load()) return;
      TaskOutcome outcome = run_one(tasks[index], index);
      events_.task_finished(index, outcome);
      ended[index] = std::move(outcome);
    }
  };
  // With no tasks there are no workers, and the inline call below returns at once.
  const std::size_t workers = std::min(static_cast<std::size_t>(jobs_), tasks.size());
  {
    // The jthreads join when this block ends, so `ended` is read only after every worker has
    // finished.
    std::vector<std::jthread> threads;
    threads.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // fewer workers still get through every task
      }
    }
    if (threads.empty()) work();
  }
  DownloadSummary summary;
  summary.outcomes.reserve(tasks.size());
  for (std::size_t index = 0; index < tasks.size(); ++index) {
    // An empty slot is a task no worker took; it is reported here, once the workers are done.
    if (!ended[index]) {
      TaskOutcome untouched;
      untouched.result = TaskResult::kStopped;
      events_.task_finished(index, untouched);
      ended[index] = std::move(untouched);
    }
    summary.stopped = summary.stopped || ended[index]->result == TaskResult::kStopped;
    summary.outcomes.push_back(std::move(*ended[index]));
  }
  return summary;
}

}  // namespace torvane::download
