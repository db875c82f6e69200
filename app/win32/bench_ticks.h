// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>

namespace torvane::win32 {

// How the window's thread kept up while the benchmarks' work ran: the time taken and the
// longest gap between two ticks of a 10 ms timer, with when that gap ended.
struct TickedRun {
  double seconds = 0;
  double longest_gap_ms = 0;
  double longest_gap_ended_at = 0;  // seconds into the run
};

// Runs the calling thread's messages as the program's loop does, with a 10 ms timer, until
// `done` holds (looked at on each tick) or `limit` passes (zero: no limit).
TickedRun run_messages_ticking(const std::function<bool()>& done,
                               std::chrono::seconds limit = std::chrono::seconds::zero());

}  // namespace torvane::win32
