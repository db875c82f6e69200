// SPDX-License-Identifier: MIT
#pragma once

#include "app/shell/shell_state.h"

namespace torvane::app {

// The program's three globals, alive until the process ends: `software_info` with six empty
// texts, an empty `course_id` and `check_all_next` false. Each window's main() hands them on.
ShellState program_globals();

}  // namespace torvane::app
