// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "course/main_view.h"
#include "course/software_info.h"

namespace torvane::course {

// Reads the announcement page into `info`; announces another version or a stop (and ends the
// process through the view), or reports completion and enables the address box. Runs on the
// start-up thread.
void startup_check(MainView& view, SoftwareInfo& info, std::string_view announcement_url);

}  // namespace torvane::course
