// SPDX-License-Identifier: MIT
#pragma once

namespace torvane::app {

// Lets long core routines keep the window drawing when they run on the window's thread.
void install_pending_events_hook();

}  // namespace torvane::app
