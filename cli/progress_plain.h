// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>
#include <ostream>
#include <vector>

#include "cli/download_progress.h"

namespace torvane::cli {

// Progress for a file or a pipe: a line when a file starts, a note, and a line when it ends,
// each written whole; no carriage return, no redrawing. The course's summary line ends it.
class PlainProgress final : public DownloadProgress {
 public:
  PlainProgress(std::ostream& out, const std::vector<download::DownloadTask>& tasks)
      : out_(out), tasks_(tasks) {}

  void task_started(std::size_t task, std::uint64_t offset, std::uint64_t size) override;
  void task_progress(std::size_t, std::uint64_t, std::uint64_t) override {}
  void task_note(std::size_t task, const std::string& note) override;
  void task_finished(std::size_t task, const download::TaskOutcome& outcome) override;
  void run_ended(const download::DownloadSummary& summary) override;

 private:
  void write(const std::string& line);
  std::string label(std::size_t task) const;

  std::mutex mutex_;
  std::ostream& out_;
  const std::vector<download::DownloadTask>& tasks_;
};

}  // namespace torvane::cli
