// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/download_progress.h"
#include "cli/progress_text.h"

namespace torvane::cli {

// Progress on a terminal: one line per file being fetched (name, percent, size, speed, time
// left) under a course line (files done, bytes, speed, time left), redrawn in place a few times
// a second. Files that end, and notes, are written above them as lines that stay.
class TerminalProgress final : public DownloadProgress {
 public:
  TerminalProgress(std::ostream& out, const std::vector<download::DownloadTask>& tasks,
                   ProgressClock clock);

  void run_started() override;
  void task_started(std::size_t task, std::uint64_t offset, std::uint64_t size) override;
  void task_progress(std::size_t task, std::uint64_t done, std::uint64_t size) override;
  void task_note(std::size_t task, const std::string& note) override;
  void task_finished(std::size_t task, const download::TaskOutcome& outcome) override;
  void refresh() override;
  void run_ended(const download::DownloadSummary& summary) override;

 private:
  struct File {
    bool active = false;
    bool ended = false;
    std::uint64_t done = 0;
    std::uint64_t size = 0;
    SpeedMeter speed;
  };
  using TimePoint = std::chrono::steady_clock::time_point;

  // Counts `done` bytes of the file at `task` as on disk, at `now`.
  void record(std::size_t task, std::uint64_t done, std::uint64_t size, TimePoint now);
  // Replaces the drawn lines by the lines that stay, then the current ones. Unless `force`,
  // only when the last drawing is old enough: progress comes from every file, and drawing each
  // would flicker.
  void draw(bool force);
  std::string file_line(std::size_t task) const;
  std::string course_line() const;

  std::mutex mutex_;
  std::ostream& out_;
  const std::vector<download::DownloadTask>& tasks_;
  ProgressClock clock_;
  std::vector<File> files_;
  std::vector<std::string> staying_;  // written above the drawn lines at the next drawing
  int drawn_lines_ = 0;
  std::optional<TimePoint> last_drawn_;
  std::size_t ended_ = 0;
  std::uint64_t fetched_ = 0;  // bytes that arrived in this run, over all files
  SpeedMeter speed_;
};

}  // namespace torvane::cli
