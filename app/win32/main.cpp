// SPDX-License-Identifier: MIT
#include <windows.h>

#include "app/win32/program.h"
#include "course/build_settings.h"
#include "course/software_info.h"
#include "text/text_types.h"

namespace {

// The program's shared state, alive until the process ends.
torvane::course::SoftwareInfo software_info;
torvane::text::Text course_id;
bool check_all_next = false;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  torvane::win32::run_program(instance, {software_info, course_id, check_all_next},
                              torvane::course::default_build_settings());
}
