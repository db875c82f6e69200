// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <functional>

namespace torvane::win32 {

// Lets long core routines keep the window drawing: on the calling thread, which must be the
// window's, the pending messages are run whenever the core asks; other threads are left alone.
void install_pending_events_hook();

// Runs the calling thread's messages until `done` holds or `timeout_ms` passes; true when it
// held. The window's thread uses it to wait for workers that may still send to the window.
bool run_messages_until(const std::function<bool()>& done, DWORD timeout_ms = INFINITE);

// Runs every message waiting for the calling thread. False when it met WM_QUIT, which it puts
// back for the loop that owns it.
bool run_pending_messages();

}  // namespace torvane::win32
