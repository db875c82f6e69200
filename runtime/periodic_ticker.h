// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace torvane::runtime {

// Calls `tick` on a thread of its own every `interval` until it is destroyed; destruction wakes
// the thread at once and waits for a tick in progress.
class PeriodicTicker {
 public:
  PeriodicTicker(std::chrono::milliseconds interval, std::function<void()> tick)
      : tick_(std::move(tick)), thread_([this, interval] { run(interval); }) {}
  ~PeriodicTicker() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  PeriodicTicker(const PeriodicTicker&) = delete;
  PeriodicTicker& operator=(const PeriodicTicker&) = delete;

 private:
  void run(std::chrono::milliseconds interval) {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, interval, [this] { return done_; })) {
      lock.unlock();
      tick_();
      lock.lock();
    }
  }

  std::function<void()> tick_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;  // last: it starts once the members above stand
};

}  // namespace torvane::runtime
