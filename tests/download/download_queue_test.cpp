// SPDX-License-Identifier: MIT
#include "download/download_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace torvane::download {
namespace {

using namespace std::chrono_literals;

// Records what the queue reports, from any thread.
class RecordingEvents final : public DownloadEvents {
 public:
  // The start and progress callbacks are dropped; only notes and finished outcomes are kept,
  // grouped by task index, so a task reported twice shows up as a vector of two.
  void task_started(std::size_t, std::uint64_t, std::uint64_t) override {}
  void task_progress(std::size_t, std::uint64_t, std::uint64_t) override {}
  void task_note(std::size_t task, const std::string& note) override {
    // Each callback takes the lock because workers report concurrently and std::map is not safe to
    // change from several threads at once.
    const std::lock_guard lock(mutex_);
    notes_[task].push_back(note);
  }
  void task_finished(std::size_t task, const TaskOutcome& outcome) override {
    const std::lock_guard lock(mutex_);
    finished_[task].push_back(outcome);
  }

  // Returns a copy taken under the lock, so a test can inspect it while workers may still be
  // reporting.
  std::map<std::size_t, std::vector<TaskOutcome>> finished() const {
    const std::lock_guard lock(mutex_);
    return finished_;
  }
  std::map<std::size_t, std::vector<std::string>> notes() const {
    const std::lock_guard lock(mutex_);
    return notes_;
  }

 private:
  // Mutable so the const getters can still lock it.
  mutable std::mutex mutex_;
  std::map<std::size_t, std::vector<TaskOutcome>> finished_;
  std::map<std::size_t, std::vector<std::string>> notes_;
};

// Builds `count` tasks of course "1001" with lesson ids from "5000" and numbers from 1; for
// example, count 2 gives lessons "5000" and "5001" with targets "1.mp4" and "2.mp4".
std::vector<DownloadTask> lessons(int count) {
  std::vector<DownloadTask> tasks;
  for (int i = 0; i < count; ++i) {
    DownloadTask task;
    task.course_id = "1001";
    task.lesson_id = std::to_string(5000 + i);
    task.lesson_number = i + 1;
    task.quality = Quality::kMp4Sd;
    task.target = std::to_string(i + 1) + ".mp4";
    tasks.push_back(task);
  }
  return tasks;
}

// The index is written into saved_as so a test can check each outcome landed in its own slot of
// the summary; index 3 gives "file 3".
TaskOutcome ended_as(TaskResult result, std::size_t index = 0) {
  TaskOutcome outcome;
  outcome.result = result;
  outcome.saved_as = "file " + std::to_string(index);
  return outcome;
}

// Every task has exactly one finished event, the same outcome the summary gives.
void expect_each_finished_once(const RecordingEvents& events, const DownloadSummary& summary) {
  // The finished map is keyed by task index, so equal sizes mean no task went unreported, and at()
  // throws if any index from 0 up is missing.
  const auto finished = events.finished();
  ASSERT_EQ(finished.size(), summary.outcomes.size());
  for (std::size_t i = 0; i < summary.outcomes.size(); ++i) {
    SCOPED_TRACE("task " + std::to_string(i));
    ASSERT_EQ(finished.at(i).size(), 1u);
    EXPECT_EQ(finished.at(i)[0].result, summary.outcomes[i].result);
    EXPECT_EQ(finished.at(i)[0].saved_as, summary.outcomes[i].saved_as);
  }
}

TEST(DownloadQueue, RunsAsManyTransfersAtOnceAsItHasJobsAndNoMore) {
  struct Case {
    int jobs;
    int tasks;
    int most_at_once;
  };
  // Zero and negative job counts are expected to run one transfer at a time, 40 jobs to be held to
  // 16, and 8 jobs on 3 tasks to reach only 3, since there are no more tasks than that.
  const Case cases[] = {{1, 5, 1}, {2, 7, 2},  {4, 12, 4},   {16, 40, 16},
                        {0, 3, 1}, {-3, 3, 1}, {40, 30, 16}, {8, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("jobs " + std::to_string(c.jobs) + ", tasks " + std::to_string(c.tasks));
    std::mutex mutex;
    std::condition_variable changed;
    int active = 0;
    int most = 0;
    bool peak_seen = false;
    std::set<std::thread::id> workers;
    // The first transfers wait until the expected number run together, so a queue that runs
    // fewer is caught as surely as one that runs more.
    const auto transfer = [&](const DownloadTask&, std::size_t index) {
      std::unique_lock lock(mutex);
      // The active count is raised under the lock, so `most` is the true peak of overlapping
      // transfers.
      most = std::max(most, ++active);
      workers.insert(std::this_thread::get_id());
      // Once the peak is reached, every waiting transfer is released and later ones pass straight
      // through the wait.
      if (active >= c.most_at_once) peak_seen = true;
      changed.notify_all();
      // The wait is bounded, so a queue that never reaches the peak ends the test with `most`
      // below the expected value instead of hanging.
      changed.wait_for(lock, 10s, [&] { return peak_seen; });
      // The lock is held again after the wait, so the decrement cannot race the next transfer's
      // increment.
      --active;
      return ended_as(TaskResult::kCompleted, index);
    };
    RecordingEvents events;
    DownloadQueue queue(c.jobs, events, nullptr, transfer);
    // Never set, so every task must run and the summary must not say stopped.
    const std::atomic<bool> stop{false};
    const DownloadSummary summary = queue.run(lessons(c.tasks), stop);
    EXPECT_EQ(most, c.most_at_once);
    // However briefly the transfers overlap, no more threads than jobs ever run them.
    EXPECT_EQ(workers.size(), static_cast<std::size_t>(c.most_at_once));
    EXPECT_FALSE(summary.stopped);
    ASSERT_EQ(summary.outcomes.size(), static_cast<std::size_t>(c.tasks));
    for (std::size_t i = 0; i < summary.outcomes.size(); ++i) {
      // Outcome i carries "file i", so the summary is ordered by task index, not by when transfers
      // finished.
      EXPECT_EQ(summary.outcomes[i].saved_as, "file " + std::to_string(i));
    }
    expect_each_finished_once(events, summary);
  }
}

// With one job, tasks are expected to be taken strictly in index order.
TEST(DownloadQueue, TakesTasksInTheirOrder) {
  std::vector<std::size_t> taken;
  std::vector<std::string> lessons_taken;
  const auto transfer = [&](const DownloadTask& task, std::size_t index) {
    taken.push_back(index);
    lessons_taken.push_back(task.lesson_id);
    // Tasks 1 and 4 fail; all six are still taken, so a failed transfer does not end the run.
    return ended_as(index % 3 == 1 ? TaskResult::kFailed : TaskResult::kCompleted, index);
  };
  RecordingEvents events;
  DownloadQueue queue(1, events, nullptr, transfer);
  const std::atomic<bool> stop{false};
  const DownloadSummary summary = queue.run(lessons(6), stop);
  EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(lessons_taken,
            (std::vector<std::string>{"5000", "5001", "5002", "5003", "5004", "5005"}));
  EXPECT_EQ(summary.outcomes[1].result, TaskResult::kFailed);
  EXPECT_EQ(summary.outcomes[2].result, TaskResult::kCompleted);
  expect_each_finished_once(events, summary);
}

// The thrown exception must become a kFailed outcome whose reason is the exception's message,
// while the tasks on either side still complete.
TEST(DownloadQueue, AnExceptionFromATransferFailsThatTaskOnly) {
  const auto transfer = [](const DownloadTask&, std::size_t index) -> TaskOutcome {
    if (index == 1) throw std::runtime_error("out of handles");
    return ended_as(TaskResult::kCompleted, index);
  };
  RecordingEvents events;
  DownloadQueue queue(2, events, nullptr, transfer);
  const std::atomic<bool> stop{false};
  const DownloadSummary summary = queue.run(lessons(3), stop);
  EXPECT_EQ(summary.outcomes[0].result, TaskResult::kCompleted);
  EXPECT_EQ(summary.outcomes[1].result, TaskResult::kFailed);
  EXPECT_EQ(summary.outcomes[1].reason, "out of handles");
  EXPECT_EQ(summary.outcomes[2].result, TaskResult::kCompleted);
  expect_each_finished_once(events, summary);
}

TEST(DownloadQueue, TakesNoTaskOnceStopIsSet) {
  struct Case {
    const char* name;
    int jobs;
    bool stop_before_run;
    int stopped_by_task;  // the transfer that sets stop, from a worker; -1: none
    std::size_t transfers;
  };
  // In the first case no transfer runs and all eight outcomes are kStopped; in the second, the
  // single worker runs tasks 0, 1 and 2, sets stop in the third, and takes nothing after it.
  const Case cases[] = {
      {"set before the run", 3, true, -1, 0},
      {"set by the one worker's third task", 1, false, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> stop{c.stop_before_run};
    std::mutex mutex;
    std::vector<std::size_t> taken;
    const auto transfer = [&](const DownloadTask&, std::size_t index) {
      // Locked because with several jobs the transfers can run on different threads and would
      // share `taken`.
      const std::lock_guard lock(mutex);
      taken.push_back(index);
      if (static_cast<int>(index) == c.stopped_by_task) {
        // Set from inside a worker, so the queue must check the flag before each new task rather
        // than only at the start of the run.
        stop = true;
        return ended_as(TaskResult::kStopped, index);
      }
      return ended_as(TaskResult::kCompleted, index);
    };
    RecordingEvents events;
    DownloadQueue queue(c.jobs, events, nullptr, transfer);
    const DownloadSummary summary = queue.run(lessons(8), stop);
    EXPECT_EQ(taken.size(), c.transfers);
    EXPECT_TRUE(summary.stopped);
    // Tasks never taken still get a kStopped outcome and, as checked below, one finished event
    // each.
    for (std::size_t i = c.transfers; i < summary.outcomes.size(); ++i) {
      EXPECT_EQ(summary.outcomes[i].result, TaskResult::kStopped) << "task " << i;
    }
    expect_each_finished_once(events, summary);
  }
}

TEST(DownloadQueue, TransfersInFlightWhenStopped) {
  // Three workers each hold a transfer that lasts until the stop; the other tasks are never
  // taken.
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  int active = 0;
  const auto transfer = [&](const DownloadTask&, std::size_t index) {
    std::unique_lock lock(mutex);
    ++active;
    changed.notify_all();
    // Each transfer blocks until stop is set; the predicate is read under the same mutex the main
    // thread sets stop under.
    changed.wait_for(lock, 10s, [&] { return stop.load(); });
    return ended_as(TaskResult::kStopped, index);
  };
  RecordingEvents events;
  DownloadQueue queue(3, events, nullptr, transfer);
  DownloadSummary summary;
  // run() blocks until every transfer returns, so it runs on its own thread while this one sets
  // stop.
  std::thread run([&] { summary = queue.run(lessons(10), stop); });
  bool all_running = false;
  {
    std::unique_lock lock(mutex);
    // Stop is set only after three transfers are in flight, and under the mutex, so none can miss
    // the notify.
    all_running = changed.wait_for(lock, 10s, [&] { return active == 3; });
    stop = true;
    changed.notify_all();
  }
  run.join();
  EXPECT_TRUE(all_running);
  // Still 3: transfers never decrement it, so a fourth transfer started after the stop would raise
  // it.
  EXPECT_EQ(active, 3);
  EXPECT_TRUE(summary.stopped);
  // All ten outcomes are stopped: the three in flight returned kStopped and the seven never taken
  // are marked so.
  for (const TaskOutcome& outcome : summary.outcomes) {
    EXPECT_EQ(outcome.result, TaskResult::kStopped);
  }
  expect_each_finished_once(events, summary);
}

}  // namespace
}  // namespace torvane::download
