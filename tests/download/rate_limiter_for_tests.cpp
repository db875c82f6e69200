// SPDX-License-Identifier: MIT
// A rate limiter that only counts, for the transfer's tests while the queue's own is not
// built: a transfer under test runs without a limit.
#include "download/rate_limiter.h"

namespace torvane::download {

RateLimiter::RateLimiter(std::uint64_t bytes_per_second) : bytes_per_second_(bytes_per_second) {}

void RateLimiter::consume(std::uint64_t bytes, const std::atomic<bool>&) {
  const std::lock_guard lock(mutex_);
  bytes_in_window_ += bytes;
}

}  // namespace torvane::download
