// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>
#include <ostream>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cli/download_progress.h"

namespace torvane::cli {

// Progress for a program that wraps the CLI: one JSON object per line and per event, with
// "event" saying which: "course" (the files to come), "started", "progress", "note",
// "finished" and "summary". Files are named by "task", their place in the course's list.
class JsonProgress final : public DownloadProgress {
 public:
  JsonProgress(std::ostream& out, const std::vector<download::DownloadTask>& tasks)
      : out_(out), tasks_(tasks) {}

  void run_started() override;
  void task_started(std::size_t task, std::uint64_t offset, std::uint64_t size) override;
  void task_progress(std::size_t task, std::uint64_t done, std::uint64_t size) override;
  void task_note(std::size_t task, const std::string& note) override;
  void task_finished(std::size_t task, const download::TaskOutcome& outcome) override;
  void run_ended(const download::DownloadSummary& summary) override;

 private:
  void write(const nlohmann::ordered_json& event);

  std::mutex mutex_;
  std::ostream& out_;
  const std::vector<download::DownloadTask>& tasks_;
};

}  // namespace torvane::cli
