// SPDX-License-Identifier: MIT
#include "runtime/latest_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

namespace torvane::runtime {
namespace {

// publish overwrites rather than queues, and take clears what it returns until the next publish.
TEST(LatestValueTest, TakesOnlyTheNewestAndOnlyOnce) {
  LatestValue<std::string> progress;
  EXPECT_EQ(progress.take(), std::nullopt) << "nothing published yet";

  progress.publish("10%");
  progress.publish("20%");
  // Two publishes with no take in between leave only the second one to be taken.
  EXPECT_EQ(progress.take(), "20%") << "an older value that was never taken is replaced";
  EXPECT_EQ(progress.take(), std::nullopt) << "unchanged since the last take";

  // Publishing the same value again is still news: the reader may have drawn something since.
  progress.publish("20%");
  EXPECT_EQ(progress.take(), "20%");
  progress.publish("");
  EXPECT_EQ(progress.take(), "") << "an empty value is a value";
}

// The worker publishes 1 to 20000 while this thread takes. Any take must be larger than the
// previous one, and the loop ends only once 20000 itself is seen.
TEST(LatestValueTest, AReaderOnAnotherThreadSeesTheValuesInOrderAndTheLastOne) {
  constexpr int kLast = 20000;
  LatestValue<int> progress;
  std::thread worker([&] {
    for (int value = 1; value <= kLast; ++value) progress.publish(value);
  });
  int seen = 0;
  while (seen != kLast) {
    if (const std::optional<int> value = progress.take()) {
      // A value no larger than the last one seen would mean a repeat or an older value was handed
      // out.
      if (*value <= seen) {
        ADD_FAILURE() << "a take went back from " << seen << " to " << *value;
        break;
      }
      seen = *value;
    } else {
      // Yielding while nothing is new lets the worker run, where a spin would not.
      std::this_thread::yield();
    }
  }
  worker.join();
  // Once the last value has been taken and the worker has joined, nothing new remains.
  EXPECT_EQ(progress.take(), std::nullopt);
}

}  // namespace
}  // namespace torvane::runtime
