// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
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
  kExitNoAddresses = 8,
  kExitDownloadsFailed = 9,
  kExitInterrupted = 130,  // the shells' code for a program ended by Ctrl-C
};

struct CliContext {
  course::BuildSettings defaults;  // addresses used when the options name none
  bool show_progress = false;      // stderr is a terminal
  // errno of the write that failed on `out`, when the stream behind it can tell; 0 or empty
  // when it cannot.
  std::function<int()> output_error{};
  // Read for "-" as --cookies or --batch-file; null: none.
  std::istream* input = nullptr;
  // The environment variables (the proxy ones); empty: none.
  std::function<std::optional<std::string>(std::string_view)> environment{};
  // Wait before the first retry of a failed request; later ones double it.
  std::chrono::milliseconds retry_delay{1000};
  // Asked when a download starts with --progress auto: whether `out` is a terminal on which
  // progress can be redrawn in place. Empty: it is not.
  std::function<bool()> output_redraws{};
  // With --download, Ctrl-C stops the run cleanly (exit code 130) instead of ending the program.
  bool catch_interrupt = false;
};

// The whole program after argv: `args` excludes the program name. Lessons go to `out`,
// messages to `err`, both UTF-8.
int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const CliContext& context);

}  // namespace torvane::cli
