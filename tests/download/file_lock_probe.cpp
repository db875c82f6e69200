// SPDX-License-Identifier: MIT
// The lock probe (file_lock_probe.h says what it does): another process that locks a file or
// adds lines to a download archive, as a second run of the downloader would.
#include "tests/download/file_lock_probe.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "download/download_archive.h"
#include "download/file_lock.h"

namespace {

namespace fs = std::filesystem;
using namespace torvane::download;

// Accepts only text that is wholly a decimal int; "12" gives 12, while "12a", "" or an
// out-of-range value give nullopt.
std::optional<int> number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The bytes are taken as char8_t, so the path is read as UTF-8 whatever the code page.
fs::path path_of(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

int try_lock(const std::string& path) {
  const LockAttempt attempt = FileLock::try_lock(path);
  switch (attempt.state) {
    case LockState::kLocked:
      return probe::kLocked;
    case LockState::kBusy:
      return probe::kBusy;
    case LockState::kFailed:
      break;
  }
  // Only kFailed reaches here.
  std::fprintf(stderr, "cannot lock: %s\n", attempt.error.c_str());
  return probe::kFailed;
}

// Marks this probe ready in `folder` under `name`, then waits, within reason, until `parties`
// probes are ready there, so that their additions overlap.
void meet(const fs::path& folder, const std::string& name, int parties) {
  // The error code keeps directory_iterator from throwing; on an error the count is zero and the
  // wait goes on.
  std::error_code ignored;
  // Probes given the same ranges write the same file and count as one.
  std::ofstream(folder / name).put('\n');
  // After 60 seconds the probe adds anyway, so a missing party delays the run but does not stall
  // it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    const auto ready =
        std::distance(fs::directory_iterator(folder, ignored), fs::directory_iterator());
    if (ready >= parties) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

struct Range {
  int first = 0;
  int last = 0;
};

// Splits at the first dash, so "3-7" gives {3, 7}, and "3", "3-x" or "-3-5" give nullopt.
std::optional<Range> range(std::string_view text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<int> first = number(text.substr(0, dash));
  const std::optional<int> last = number(text.substr(dash + 1));
  if (!first || !last) return std::nullopt;
  return Range{*first, *last};
}

int add(const std::string& path, const std::string& ready, int parties,
        const std::vector<Range>& ranges) {
  std::string error;
  // Opened before the meeting, so once all parties are ready their additions start together.
  const std::unique_ptr<DownloadArchive> archive = DownloadArchive::open(path, error);
  if (!archive) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return probe::kFailed;
  }
  std::string name;
  for (const Range& lessons : ranges) {
    // Ranges {1-3, 7-9} give the name "1-3_7-9_".
    name += std::to_string(lessons.first) + '-' + std::to_string(lessons.last) + '_';
  }
  meet(path_of(ready), name, parties);
  for (const Range& lessons : ranges) {
    // Both ends are included; a range whose first is above its last adds nothing.
    for (int lesson = lessons.first; lesson <= lessons.last; ++lesson) {
      DownloadTask task;
      task.course_id = std::string(probe::kProbeCourse);
      task.lesson_id = std::to_string(lesson);
      task.quality = Quality::kMp4Shd;
      // The first failed add ends the probe with kFailed, and later lessons are not added.
      if (!archive->add(task, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return probe::kFailed;
      }
    }
  }
  return probe::kAdded;
}

}  // namespace

int main(int argc, char** argv) {
  // Drops the program name, leaving only the arguments.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "try") {
    // Hex that does not decode falls through to the usage message.
    if (const std::optional<std::string> path = probe::from_hex(args[1])) return try_lock(*path);
  }
  if (args.size() >= 5 && args[0] == "add") {
    const std::optional<std::string> path = probe::from_hex(args[1]);
    const std::optional<std::string> ready = probe::from_hex(args[2]);
    const std::optional<int> parties = number(args[3]);
    std::vector<Range> ranges;
    for (std::size_t i = 4; i < args.size(); ++i) {
      // A malformed range is not kept, which makes the count check below fail.
      if (const std::optional<Range> lessons = range(args[i])) ranges.push_back(*lessons);
    }
    if (path && ready && parties && ranges.size() == args.size() - 4) {
      return add(*path, *ready, *parties, ranges);
    }
  }
  std::fprintf(stderr,
               "usage: file_lock_probe try PATH | add ARCHIVE READY PARTIES FIRST-LAST...\n");
  // Also returned for a well-formed "try" whose path is not valid hex.
  return probe::kUsage;
}
