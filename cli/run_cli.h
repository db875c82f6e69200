// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "course/build_settings.h"

namespace torvane::cli {

enum ExitCode : int {
  kExitLessons = 0,
  kExitUsage = 2,
  kExitOtherVersion = 3,
  kExitNotUsable = 4,
  kExitNoLessons = 5,
  kExitLessonRequestsFailed = 6,
  kExitOutputFailed = 7,
};

struct CliContext {
  course::BuildSettings defaults;  // addresses used when the options name none
  bool show_progress = false;      // stderr is a terminal
  // errno of the write that failed on `out`, when the stream behind it can tell; 0 or empty
  // when it cannot.
  std::function<int()> output_error;
};

// The whole program after argv: `args` excludes the program name. Lessons go to `out`,
// messages to `err`, both UTF-8.
int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const CliContext& context);

}  // namespace torvane::cli
