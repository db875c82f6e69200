// SPDX-License-Identifier: MIT
#include "cli/progress_text.h"

#include <cmath>
#include <cstdio>

#include "text/terminal_text.h"

namespace torvane::cli {

namespace {

// The span of samples a speed is taken over, and the least that tells one.
constexpr std::chrono::milliseconds kSpeedWindow{4000};
// A speed is only given when its samples span at least half a second; kSpeedWindow bounds how far
// back those samples reach.
constexpr std::chrono::milliseconds kLeastSpan{500};

// The code point starting at `at` and its length in bytes; a stray byte counts as one.
std::pair<char32_t, std::size_t> next_code_point(std::string_view utf8, std::size_t at) {
  // The lead byte sets the length (0xF0 and up four bytes, 0xE0 three, 0xC0 two, lower ones a
  // single byte) and its low bits start the value: E4 B8 AD gives 0x4, then 0x138, then 0x4E2D.
  const auto lead = static_cast<unsigned char>(utf8[at]);
  std::size_t length = 1;
  char32_t value = lead;
  if (lead >= 0xF0) {
    length = 4;
    value = lead & 0x07u;
  } else if (lead >= 0xE0) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xC0) {
    length = 2;
    value = lead & 0x1Fu;
  }
  // A sequence cut short by the end, or a following byte not of the form 10xxxxxx, makes the lead
  // a single stray byte, so counting moves on by one and never reads past the end.
  if (at + length > utf8.size()) return {lead, 1};
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(utf8[at + k]);
    if ((next & 0xC0u) != 0x80u) return {lead, 1};
    value = (value << 6) | (next & 0x3Fu);
  }
  return {value, length};
}

// Code points in these ranges take two columns; all others, stray bytes included, take one.
bool is_wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
         (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::string format_bytes(std::uint64_t bytes) {
  // Counts under 1024 stay exact, in bytes.
  if (bytes < 1024) return std::to_string(bytes) + " B";
  constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // The 0.9995 bound moves to the next unit where "%.1f" would round up to 1024.0: 1048535 bytes
  // is 1023.96 KiB and shows as "1.0 MiB", not "1024.0 KiB". TiB is the last unit, so larger
  // counts show as thousands of TiB.
  while (value >= 1024 * 0.9995 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string format_duration(std::optional<std::chrono::seconds> duration) {
  // A negative duration shows as unknown too.
  if (!duration || duration->count() < 0) return "--:--";
  const long long total = duration->count();
  char text[32];
  // 3723 s gives "1:02:03" and 754 s gives "12:34"; minutes are not padded below an hour.
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  }
  return text;
}

std::string file_label(const download::DownloadTask& task) {
  // Both kinds of slash count as folder separators, so a path of either form loses its folders.
  const std::size_t slash = task.target.find_last_of("/\\");
  return text::terminal_text_utf8(slash == std::string::npos
                                      ? std::string_view(task.target)
                                      : std::string_view(task.target).substr(slash + 1));
}

std::string_view result_name(download::TaskResult result) {
  switch (result) {
    case download::TaskResult::kCompleted:
      return "completed";
    case download::TaskResult::kAlreadyComplete:
      return "already_complete";
    case download::TaskResult::kFailed:
      return "failed";
    case download::TaskResult::kBusy:
      return "busy";
    case download::TaskResult::kStopped:
      // kStopped shares the return after the switch, which also covers any value that no case
      // names.
      break;
  }
  return "stopped";
}

std::string started_line(std::string_view label, std::uint64_t offset, std::uint64_t size) {
  // The leading words are padded to nine characters so labels line up: offset 0 with size 2048
  // gives "started  name (2.0 KiB)", and offset 1024 gives "resumed  name at 1.0 KiB of 2.0 KiB".
  std::string line = (offset > 0 ? "resumed  " : "started  ") + std::string(label);
  if (offset > 0) {
    line += " at " + format_bytes(offset);
    if (size > 0) line += " of " + format_bytes(size);
  } else if (size > 0) {
    line += " (" + format_bytes(size) + ")";
  }
  return line;
}

std::string ended_line(std::string_view label, const download::TaskOutcome& outcome) {
  std::string line;
  switch (outcome.result) {
    case download::TaskResult::kCompleted:
      line = "done     " + std::string(label) + " (" + format_bytes(outcome.size) + ")";
      break;
    case download::TaskResult::kAlreadyComplete:
      line =
          "skipped  " + std::string(label) + ": " +
          (outcome.reason.empty() ? "already complete" : text::terminal_text_utf8(outcome.reason));
      break;
    case download::TaskResult::kFailed:
      line = "failed   " + std::string(label) + ": " + text::terminal_text_utf8(outcome.reason);
      break;
    case download::TaskResult::kStopped:
      line = "stopped  " + std::string(label) + " (the .part is kept)";
      break;
    case download::TaskResult::kBusy:
      line = "skipped  " + std::string(label) + ": " + std::string(download::kBusyReason);
      break;
  }
  return line;
}

std::string note_line(std::string_view label, std::string_view note) {
  return "note     " + std::string(label) + ": " + text::terminal_text_utf8(note);
}

Tally tally(const std::vector<download::TaskOutcome>& outcomes) {
  Tally counts;
  for (const download::TaskOutcome& outcome : outcomes) {
    switch (outcome.result) {
      case download::TaskResult::kCompleted:
        ++counts.completed;
        break;
      case download::TaskResult::kAlreadyComplete:
        ++counts.already_complete;
        break;
      case download::TaskResult::kFailed:
        ++counts.failed;
        break;
      case download::TaskResult::kStopped:
        ++counts.stopped;
        break;
      case download::TaskResult::kBusy:
        ++counts.busy;
        break;
    }
  }
  return counts;
}

std::string summary_line(std::string_view course_id, const Tally& counts, std::size_t files) {
  std::string line = "course " + text::terminal_text_utf8(course_id) + ": " +
                     std::to_string(files) + (files == 1 ? " file: " : " files: ") +
                     std::to_string(counts.completed) + " downloaded, " +
                     std::to_string(counts.already_complete) + " already complete, " +
                     std::to_string(counts.failed) + " failed";
  // The stopped and busy counts appear only when they are not zero, while the first three counts
  // are always shown.
  if (counts.stopped > 0) line += ", " + std::to_string(counts.stopped) + " stopped";
  if (counts.busy > 0) {
    line += ", " + std::to_string(counts.busy) + " " + std::string(download::kBusyReason);
  }
  return line;
}

int display_width(std::string_view utf8) {
  int width = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto [c, length] = next_code_point(utf8, at);
    width += is_wide(c) ? 2 : 1;
    at += length;
  }
  return width;
}

std::string fit_columns(std::string_view utf8, int columns, bool pad) {
  std::string fitted;
  int width = 0;
  // A text that fits is copied whole. Otherwise characters are taken while they fit in columns - 2
  // and ".." is added, so 10 columns turn "abcdefghijkl" into "abcdefgh..". A wide character that
  // would cross the limit is left out, and padding then fills the column it leaves.
  if (display_width(utf8) <= columns) {
    fitted = utf8;
    width = display_width(utf8);
  } else {
    const int room = columns - 2;  // for ".."
    for (std::size_t at = 0; at < utf8.size();) {
      const auto [c, length] = next_code_point(utf8, at);
      const int w = is_wide(c) ? 2 : 1;
      if (width + w > room) break;
      fitted.append(utf8.substr(at, length));
      width += w;
      at += length;
    }
    fitted += "..";
    width += 2;
  }
  if (pad && width < columns) fitted.append(static_cast<std::size_t>(columns - width), ' ');
  return fitted;
}

void SpeedMeter::add(Clock::time_point now, std::uint64_t total) {
  // A total below the last sample means the count started again; the old samples would give a
  // negative difference, so they are dropped.
  if (!samples_.empty() && total < samples_.back().second) samples_.clear();  // restarted
  samples_.emplace_back(now, total);
  // Keep one sample older than the window, so the span covers all of it.
  while (samples_.size() > 2 && now - samples_[1].first >= kSpeedWindow) samples_.pop_front();
}

std::optional<double> SpeedMeter::bytes_per_second() const {
  if (samples_.size() < 2) return std::nullopt;
  // The speed runs from the oldest sample to the newest: 1 MiB at 0 s and 3 MiB at 4 s give 2 MiB
  // / 4 s = 512 KiB/s.
  const auto span = samples_.back().first - samples_.front().first;
  if (span < kLeastSpan) return std::nullopt;
  const double seconds = std::chrono::duration<double>(span).count();
  return static_cast<double>(samples_.back().second - samples_.front().second) / seconds;
}

std::optional<std::chrono::seconds> time_left(std::uint64_t remaining,
                                              std::optional<double> bytes_per_second) {
  if (!bytes_per_second || *bytes_per_second <= 0) return std::nullopt;
  // Rounding up shows a fraction of a second as 0:01 rather than 0:00, so 1000 bytes at 300 B/s
  // take 4 s. More than 1e8 seconds counts as unknown.
  const double seconds = std::ceil(static_cast<double>(remaining) / *bytes_per_second);
  if (seconds > 1e8) return std::nullopt;
  return std::chrono::seconds(static_cast<long long>(seconds));
}

}  // namespace torvane::cli
