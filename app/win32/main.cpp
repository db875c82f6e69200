// SPDX-License-Identifier: MIT
#include <windows.h>

#include "app/shell/program_globals.h"
#include "app/win32/program.h"
#include "course/build_settings.h"

// Runs the program on this thread with the shell's program globals and the course's default build
// settings.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  torvane::win32::run_program(instance, torvane::app::program_globals(),
                              torvane::course::default_build_settings());
}
