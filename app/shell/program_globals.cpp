// SPDX-License-Identifier: MIT
#include "app/shell/program_globals.h"

namespace torvane::app {
namespace {

course::SoftwareInfo software_info;
text::Text course_id;
bool check_all_next = false;

}  // namespace

ShellState program_globals() { return {software_info, course_id, check_all_next}; }

}  // namespace torvane::app
