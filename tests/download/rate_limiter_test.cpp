// SPDX-License-Identifier: MIT
#include "download/rate_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

namespace torvane::download {
namespace {

using namespace std::chrono_literals;
using Clock = RateLimiter::Clock;

// A clock that moves only when the limiter sleeps or the test says so.
struct FakeTime {
  Clock::time_point now = Clock::time_point{} + 100s;
  Clock::duration slept{};
  Clock::duration longest_sleep{};
  int sleeps = 0;
  std::atomic<bool>* stop_after_first_sleep = nullptr;

  RateLimiter::Timing timing() {
    return {[this] { return now; },
            [this](Clock::duration wait) {
              ++sleeps;
              slept += wait;
              longest_sleep = std::max(longest_sleep, wait);
              now += wait;
              if (stop_after_first_sleep != nullptr) stop_after_first_sleep->store(true);
            }};
  }
};

TEST(RateLimiter, HoldsTheQueueToItsRateOverTime) {
  struct Step {
    Clock::duration idle_before;  // time that passes without a read, e.g. a slow server
    std::uint64_t bytes;
    Clock::duration waits;  // what the limiter then holds the reader back
  };
  struct Case {
    const char* name;
    std::uint64_t rate;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"half a second's bytes wait half a second", 1000, {{0s, 500, 500ms}}},
      {"reads back to back add up", 1000, {{0s, 1000, 1s}, {0s, 1000, 1s}, {0s, 250, 250ms}}},
      {"a read that took its time already is not held", 1000, {{2s, 1000, 0s}, {1s, 1000, 0s}}},
      {"a slow stretch is made up for", 1000, {{0s, 1000, 1s}, {500ms, 1000, 500ms}}},
      {"at most one second is made up", 1000, {{5s, 3000, 2s}}},
      {"a rate that does not divide a second", 3, {{0s, 1, 333'333'333ns}}},
      {"no limit never waits", 0, {{0s, std::uint64_t{1} << 40, 0s}}},
      {"a count whose nanoseconds overflow", 10'000'000'000, {{0s, 30'000'000'001, 3s}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTime time;
    RateLimiter limiter(c.rate, time.timing());
    const std::atomic<bool> stop{false};
    for (const Step& step : c.steps) {
      time.now += step.idle_before;
      const Clock::duration before = time.slept;
      limiter.consume(step.bytes, stop);
      EXPECT_EQ(time.slept - before, step.waits);
    }
    EXPECT_LE(time.longest_sleep, RateLimiter::kWaitSlice);
  }
}

TEST(RateLimiter, AWaitEndsAtTheNextSliceOnceStopIsSet) {
  FakeTime time;
  std::atomic<bool> stop{false};
  time.stop_after_first_sleep = &stop;
  RateLimiter limiter(1000, time.timing());
  limiter.consume(60'000, stop);  // a minute's worth
  EXPECT_EQ(time.sleeps, 1);
  EXPECT_EQ(time.slept, RateLimiter::kWaitSlice);
}

TEST(RateLimiter, ReadersSharingItTakeTurns) {
  // Two transfers report at the same moment: the second is due after both shares.
  FakeTime time;
  RateLimiter limiter(1000, time.timing());
  const std::atomic<bool> stop{false};
  limiter.consume(400, stop);
  EXPECT_EQ(time.slept, 400ms);
  time.now -= 400ms;  // the other reader reported at the same instant as the first
  limiter.consume(400, stop);
  EXPECT_EQ(time.slept, 400ms + 800ms);
}

}  // namespace
}  // namespace torvane::download
