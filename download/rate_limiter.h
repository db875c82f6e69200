// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace torvane::download {

// Caps the bytes per second that every transfer sharing it takes together, averaged over a
// short window: each transfer reports what it read, and is held back while the queue is ahead
// of the rate. Thread-safe.
class RateLimiter {
 public:
  // 0: no limit.
  explicit RateLimiter(std::uint64_t bytes_per_second);

  // Counts `bytes` as read and waits, while `stop` stays unset, until the total is back within
  // the rate.
  void consume(std::uint64_t bytes, const std::atomic<bool>& stop);

 private:
  using Clock = std::chrono::steady_clock;
  std::uint64_t bytes_per_second_;
  std::mutex mutex_;
  Clock::time_point window_start_{};
  std::uint64_t bytes_in_window_ = 0;
};

}  // namespace torvane::download
