// SPDX-License-Identifier: MIT
#include "app/qt/app_main.h"
#include "app/shell/program_globals.h"
#include "app/shell/sign_in.h"
#include "course/build_settings.h"

int main(int argc, char** argv) {
  // Passes the arguments, the program's globals, default build settings and sign-in places to
  // run_program; main then returns 0 implicitly.
  torvane::app::run_program(argc, argv, torvane::app::program_globals(),
                            torvane::course::default_build_settings(),
                            torvane::app::default_sign_in_places());
}
