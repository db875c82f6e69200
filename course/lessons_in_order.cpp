// SPDX-License-Identifier: MIT
#include "course/lessons_in_order.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace torvane::course {
namespace {

// Lessons handed out to worker threads by number; finished ones wait here until the calling
// thread takes them in order.
class LessonQueue {
 public:
  // Holds a reference to the caller's fetch function, so the queue must not outlive it. One empty
  // slot per lesson is made up front, so workers store results by index and never resize the
  // vector.
  LessonQueue(int count, const std::function<VideoAddresses(int)>& fetch)
      : count_(count), fetch_(fetch), results_(static_cast<std::size_t>(count)) {}

  // A worker claims the next unclaimed lesson under the lock, then fetches it with the lock
  // released so the other workers run alongside. It then stores the result and wakes the taker. It
  // returns once every lesson is claimed or stop was called, so a lesson already being fetched
  // still finishes.
  void work() {
    for (;;) {
      int lesson = 0;
      {
        std::lock_guard lock(mutex_);
        if (stopped_ || next_ >= count_) return;
        lesson = next_++;
      }
      VideoAddresses found = fetch_(lesson);
      {
        std::lock_guard lock(mutex_);
        results_[static_cast<std::size_t>(lesson)] = std::move(found);
      }
      ready_.notify_all();
    }
  }

  // Waits until this lesson's slot is filled, then empties the slot so the result is held only
  // once. Each lesson is taken once; a second take of the same lesson would wait on an empty slot.
  VideoAddresses take(int lesson) {
    std::unique_lock lock(mutex_);
    std::optional<VideoAddresses>& slot = results_[static_cast<std::size_t>(lesson)];
    ready_.wait(lock, [&] { return slot.has_value(); });
    VideoAddresses found = std::move(*slot);
    slot.reset();
    return found;
  }

  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }

 private:
  const int count_;
  const std::function<VideoAddresses(int)>& fetch_;
  std::mutex mutex_;
  std::condition_variable ready_;
  int next_ = 0;
  bool stopped_ = false;
  std::vector<std::optional<VideoAddresses>> results_;
};

void fetch_one_by_one(int count, const std::function<VideoAddresses(int)>& fetch,
                      const std::function<bool()>& keep_going,
                      const std::function<bool(int, const VideoAddresses&)>& deliver) {
  for (int lesson = 0; lesson < count; ++lesson) {
    if (!keep_going()) return;
    if (!deliver(lesson, fetch(lesson))) return;
  }
}

}  // namespace

void fetch_lessons_in_order(int count, int jobs, const std::function<VideoAddresses(int)>& fetch,
                            const std::function<bool()>& keep_going,
                            const std::function<bool(int, const VideoAddresses&)>& deliver) {
  // With count 3 and jobs 8 this makes 3 threads. A count or jobs of 1 or less takes the
  // single-thread path, and a count of 0 delivers nothing.
  jobs = std::min(jobs, count);
  if (jobs <= 1) {
    fetch_one_by_one(count, fetch, keep_going, deliver);
    return;
  }
  LessonQueue queue(count, fetch);
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(jobs));
  for (int k = 0; k < jobs; ++k) {
    try {
      workers.emplace_back([&queue] { queue.work(); });
    } catch (const std::system_error&) {
      break;  // fewer threads than asked for still get through every lesson
    }
  }
  // Not one thread could be started, so every lesson is fetched on this thread instead.
  if (workers.empty()) {
    fetch_one_by_one(count, fetch, keep_going, deliver);
    return;
  }
  for (int lesson = 0; lesson < count; ++lesson) {
    if (!keep_going() || !deliver(lesson, queue.take(lesson))) {
      // Stopping only keeps workers from claiming new lessons. Fetches already running finish and
      // are joined below, and their results are dropped with the queue.
      queue.stop();
      break;
    }
  }
  for (std::thread& worker : workers) worker.join();
}

}  // namespace torvane::course
