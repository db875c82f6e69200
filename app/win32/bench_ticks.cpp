// SPDX-License-Identifier: MIT
#include "app/win32/bench_ticks.h"

#include <windows.h>

namespace torvane::win32 {
namespace {

using Clock = std::chrono::steady_clock;

// The timer's procedure takes no context, so the run in progress lives here; one run at a time.
struct Ticking {
  // Points at the caller's function; it stays valid only while run_messages_ticking is on the
  // stack.
  const std::function<bool()>* done = nullptr;
  std::chrono::seconds limit{};
  Clock::time_point start;
  Clock::time_point last_tick;
  TickedRun result;
};
// Set for the duration of a run and cleared afterwards; the tick procedure needs it to be set.
Ticking* ticking = nullptr;

// The first gap is measured from the start. For example, ticks at 10 ms and 130 ms give a 120 ms
// gap ending 0.13 s into the run.
void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
  Ticking& run = *ticking;
  const Clock::time_point now = Clock::now();
  const double gap_ms = std::chrono::duration<double, std::milli>(now - run.last_tick).count();
  if (gap_ms > run.result.longest_gap_ms) {
    run.result.longest_gap_ms = gap_ms;
    run.result.longest_gap_ended_at = std::chrono::duration<double>(now - run.start).count();
  }
  run.last_tick = now;
  // A zero limit never times out. With a limit of 120 s, the first tick after 120 s ends the run.
  const bool timed_out = run.limit.count() > 0 && now - run.start > run.limit;
  if ((*run.done)() || timed_out) PostQuitMessage(0);
}

}  // namespace

TickedRun run_messages_ticking(const std::function<bool()>& done, std::chrono::seconds limit) {
  Ticking run;
  run.done = &done;
  run.limit = limit;
  run.start = run.last_tick = Clock::now();
  ticking = &run;
  // With no window, the timer's WM_TIMER goes to this thread's queue, and DispatchMessageW calls
  // `tick`.
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, &tick);
  MSG message;
  // Stops on WM_QUIT, which GetMessageW reports as 0, and also on an error (-1).
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  KillTimer(nullptr, timer);
  ticking = nullptr;
  run.result.seconds = std::chrono::duration<double>(Clock::now() - run.start).count();
  return run.result;
}

}  // namespace torvane::win32
