// SPDX-License-Identifier: MIT
#include "cli/download_progress.h"

#include "cli/progress_json.h"
#include "cli/progress_plain.h"
#include "cli/progress_terminal.h"

namespace torvane::cli {

std::unique_ptr<DownloadProgress> make_download_progress(
    ProgressStyle style, std::ostream& out, const std::vector<download::DownloadTask>& tasks,
    ProgressClock clock) {
  switch (style) {
    case ProgressStyle::kTerminal:
      return std::make_unique<TerminalProgress>(out, tasks, std::move(clock));
    case ProgressStyle::kJson:
      return std::make_unique<JsonProgress>(out, tasks);
    case ProgressStyle::kAuto:
    case ProgressStyle::kPlain:
      break;
  }
  return std::make_unique<PlainProgress>(out, tasks);
}

}  // namespace torvane::cli
