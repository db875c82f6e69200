// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/download_task.h"

// The pieces progress lines are made of, shared by the terminal and the plain renderer.
namespace torvane::cli {

// "512 B", "12.3 KiB", "8.0 MiB", "1.5 GiB".
std::string format_bytes(std::uint64_t bytes);
// "0:04", "12:34", "1:02:03"; "--:--" when unknown.
std::string format_duration(std::optional<std::chrono::seconds> duration);
// The file a task saves, without its folders, its controls shown as '?'.
std::string file_label(const download::DownloadTask& task);
// How ended tasks are named in summaries and JSON: "completed", "already_complete", ...
std::string_view result_name(download::TaskResult result);

// The lines that say how files start and end, as "<what> <label>[: detail]", without a line end.
std::string started_line(std::string_view label, std::uint64_t offset, std::uint64_t size);
std::string ended_line(std::string_view label, const download::TaskOutcome& outcome);
std::string note_line(std::string_view label, std::string_view note);

// How a run's tasks ended.
struct Tally {
  std::size_t completed = 0, already_complete = 0, failed = 0, stopped = 0;
  std::size_t busy = 0;  // left to another run that holds their ".part"
};
Tally tally(const std::vector<download::TaskOutcome>& outcomes);
// "course 1234567: 12 files: 10 downloaded, 1 already complete, 1 failed"
std::string summary_line(std::string_view course_id, const Tally& counts, std::size_t files);

// The columns `utf8` takes on a terminal: two for East Asian wide characters, one for others.
int display_width(std::string_view utf8);
// `utf8` cut to at most `columns` columns, ".." marking the cut; then padded with spaces to
// exactly `columns` when `pad`.
std::string fit_columns(std::string_view utf8, int columns, bool pad);

// Bytes per second over the last few seconds of a growing count.
class SpeedMeter {
 public:
  using Clock = std::chrono::steady_clock;
  void add(Clock::time_point now, std::uint64_t total);
  // Nothing until the samples span long enough to tell.
  std::optional<double> bytes_per_second() const;

 private:
  std::deque<std::pair<Clock::time_point, std::uint64_t>> samples_;
};

// The time `remaining` bytes take at `bytes_per_second`; nothing when that is unknown or 0.
std::optional<std::chrono::seconds> time_left(std::uint64_t remaining,
                                              std::optional<double> bytes_per_second);

}  // namespace torvane::cli
