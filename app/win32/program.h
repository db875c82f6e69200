// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <functional>

#include "app/shell/shell_state.h"
#include "app/shell/sign_in.h"
#include "app/win32/window_shell.h"
#include "course/build_settings.h"

namespace torvane::win32 {

// The program: opens the main window, runs the start-up check and the message loop, and ends
// the process with exit code 0 as soon as the main window closes, without waiting for any
// worker. `after_start` runs once the window is shown (the exit test drives the window through
// it). The sign-in is kept in and read from `places`.
[[noreturn]] void run_program(HINSTANCE instance, app::ShellState state,
                              course::BuildSettings settings,
                              const std::function<void(WindowShell&)>& after_start = {},
                              app::SignInPlaces places = app::default_sign_in_places());

}  // namespace torvane::win32
