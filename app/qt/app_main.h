// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "app/qt/app_shell.h"
#include "app/shell/shell_state.h"
#include "app/shell/sign_in.h"
#include "course/build_settings.h"

namespace torvane::app {

// The program: opens the main window, runs the start-up check and the event loop, and ends the
// process with exit code 0 as soon as the main window closes, without waiting for any worker.
// The sign-in is kept in `places`. `after_start` runs once the window is shown (the exit test
// drives the window through it).
[[noreturn]] void run_program(int& argc, char** argv, ShellState state,
                              course::BuildSettings settings, SignInPlaces places,
                              const std::function<void(AppShell&)>& after_start = {});

}  // namespace torvane::app
