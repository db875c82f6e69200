// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>

namespace torvane::cli {

// While it lives, the user's first interrupt (Ctrl-C: SIGINT on POSIX; Ctrl-C or Ctrl-Break in
// a Windows console) sets `flag` instead of ending the program, so a run can stop cleanly; a
// second interrupt ends the program as usual. One at a time in a process.
class InterruptFlag {
 public:
  explicit InterruptFlag(std::atomic<bool>& flag);
  ~InterruptFlag();
  InterruptFlag(const InterruptFlag&) = delete;
  InterruptFlag& operator=(const InterruptFlag&) = delete;
};

}  // namespace torvane::cli
