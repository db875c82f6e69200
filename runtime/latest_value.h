// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace torvane::runtime {

// The newest of a stream of values, handed from a worker to a reader that looks on its own
// schedule (a window on its timer): the worker publishes as often as it likes and never waits
// for the reader; the reader sees only the latest value, and only when it has changed.
template <typename T>
class LatestValue {
 public:
  // Replaces whatever was published before and not yet taken.
  void publish(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
    ++published_;
  }

  // The newest value if one was published since the last take, else nothing.
  std::optional<T> take() {
    std::lock_guard lock(mutex_);
    if (published_ == taken_) return std::nullopt;
    taken_ = published_;
    return value_;
  }

 private:
  std::mutex mutex_;
  T value_{};
  std::uint64_t published_ = 0;
  std::uint64_t taken_ = 0;
};

}  // namespace torvane::runtime
