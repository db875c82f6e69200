// SPDX-License-Identifier: MIT
#include "download/rate_limiter.h"

#include <algorithm>
#include <thread>

namespace torvane::download {

RateLimiter::Timing RateLimiter::real_time() {
  return {[] { return Clock::now(); },
          [](Clock::duration wait) { std::this_thread::sleep_for(wait); }};
}

RateLimiter::RateLimiter(std::uint64_t bytes_per_second)
    : RateLimiter(bytes_per_second, real_time()) {}

RateLimiter::RateLimiter(std::uint64_t bytes_per_second, Timing timing)
    : bytes_per_second_(bytes_per_second), timing_(std::move(timing)) {
  // The schedule starts with the limiter, so the bytes of the first read are not free.
  if (bytes_per_second_ != 0) caught_up_ = timing_.now();
}

RateLimiter::Clock::duration RateLimiter::share_of_time(std::uint64_t bytes) const {
  // Whole seconds and the rest apart, so no product overflows whatever the count.
  const std::uint64_t seconds = bytes / bytes_per_second_;
  const std::uint64_t rest = bytes % bytes_per_second_;
  const auto rest_nanoseconds = static_cast<std::int64_t>(
      static_cast<long double>(rest) * 1e9L / static_cast<long double>(bytes_per_second_));
  const auto whole = std::chrono::seconds(
      static_cast<std::int64_t>(std::min<std::uint64_t>(seconds, std::uint64_t{1} << 32)));
  return std::chrono::duration_cast<Clock::duration>(whole) +
         std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(rest_nanoseconds));
}

void RateLimiter::consume(std::uint64_t bytes, const std::atomic<bool>& stop) {
  if (bytes_per_second_ == 0 || bytes == 0) return;
  Clock::time_point due;
  {
    const std::lock_guard lock(mutex_);
    const Clock::time_point now = timing_.now();
    caught_up_ = std::max(caught_up_, now - kMostCatchUp) + share_of_time(bytes);
    due = caught_up_;
  }
  // Each caller waits for its own turn; the lock is not held meanwhile.
  for (Clock::time_point now = timing_.now(); now < due && !stop.load(); now = timing_.now()) {
    timing_.sleep(std::min<Clock::duration>(due - now, kWaitSlice));
  }
}

}  // namespace torvane::download
