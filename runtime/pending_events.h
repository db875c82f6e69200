// SPDX-License-Identifier: MIT
#pragma once

namespace torvane::runtime {

// Long routines call this at fixed points so a window can keep drawing. The window installs
// its hook once at start; without one it does nothing.
using PendingEventsHook = void (*)();
void set_pending_events_hook(PendingEventsHook hook);
void process_pending_events();

}  // namespace torvane::runtime
