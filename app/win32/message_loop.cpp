// SPDX-License-Identifier: MIT
#include "app/win32/message_loop.h"

#include "runtime/pending_events.h"

namespace torvane::win32 {
namespace {

DWORD window_thread = 0;

void process_on_window_thread() {
  if (GetCurrentThreadId() == window_thread) run_pending_messages();
}

}  // namespace

void install_pending_events_hook() {
  window_thread = GetCurrentThreadId();
  runtime::set_pending_events_hook(&process_on_window_thread);
}

bool run_pending_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

bool run_messages_until(const std::function<bool()>& done, DWORD timeout_ms) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    if (done()) return true;
    const ULONGLONG elapsed = GetTickCount64() - start;
    if (timeout_ms != INFINITE && elapsed >= timeout_ms) return false;
    // Wakes for a message sent or posted to this thread, or after a short while to look again.
    MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (!run_pending_messages()) return done();
  }
}

}  // namespace torvane::win32
