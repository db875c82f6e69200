// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace torvane::download {

// Caps the bytes per second that every transfer sharing it takes together, averaged: each
// transfer reports what it read, and is held back while the queue is ahead of the rate.
// Thread-safe.
//
// The queue keeps a schedule: the moment by which everything reported so far would have
// arrived at the rate. A report moves that moment on by its bytes' share of a second and waits
// until then. Time the queue spent below the rate (a slow server, a pause between files) is
// made up for, but never more than one second of it, so a burst after a pause stays short.
class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // The clock and the wait the limiter uses; the test's own stand in for real time.
  struct Timing {
    std::function<Clock::time_point()> now;
    std::function<void(Clock::duration)> sleep;
  };
  static Timing real_time();

  // The longest single wait, so a stop is noticed promptly, and the most lag made up.
  static constexpr Clock::duration kWaitSlice = std::chrono::milliseconds(50);
  static constexpr Clock::duration kMostCatchUp = std::chrono::seconds(1);

  // 0: no limit.
  explicit RateLimiter(std::uint64_t bytes_per_second);
  RateLimiter(std::uint64_t bytes_per_second, Timing timing);

  // Counts `bytes` as read and waits, while `stop` stays unset, until the total is back within
  // the rate.
  void consume(std::uint64_t bytes, const std::atomic<bool>& stop);

 private:
  // How long `bytes` take at the rate.
  Clock::duration share_of_time(std::uint64_t bytes) const;

  std::uint64_t bytes_per_second_;
  Timing timing_;
  std::mutex mutex_;
  Clock::time_point caught_up_;  // when all bytes reported so far are due
};

}  // namespace torvane::download
