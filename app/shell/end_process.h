// SPDX-License-Identifier: MIT
#pragma once

namespace torvane::app {

// Ends the process at once with `exit_code` after flushing the C streams, without waiting for
// any thread and without running destructors: workers may still wait on the network.
[[noreturn]] void end_process_now(int exit_code);

}  // namespace torvane::app
