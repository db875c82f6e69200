// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "download/quality.h"

// One file the downloader fetches: which lesson and quality it is, where it comes from, what
// goes with every request for it, and where it is saved. All UTF-8.
namespace torvane::download {

struct DownloadTask {
  std::string course_id;
  std::string lesson_id;
  int lesson_number = 0;    // in the outline, from 1
  std::string lesson_name;  // for messages and progress lines
  Quality quality = Quality::kMp4Shd;
  std::string address;  // an absolute http or https address
  std::string cookie;   // the Cookie header value; may be empty
  std::string referer;  // the course page; may be empty
  // The final file, absolute or relative to the working folder, '/' between folders. While
  // the file is incomplete its bytes live in the same path with ".part" added.
  std::string target;
};

// How a task ended.
enum class TaskResult {
  kCompleted,        // fetched (wholly or from a resumed ".part") and renamed to its final name
  kAlreadyComplete,  // a complete file was there already, or the archive lists the lesson
  kFailed,           // `reason` says why; a ".part" with the bytes so far may be left
  kStopped,          // the run was asked to stop; the ".part" is kept for a later resume
  kBusy,             // another run holds the file's ".part": it is left to that run
};

// Why a task ended as busy, for the user.
inline constexpr std::string_view kBusyReason = "being downloaded by another Torvane";

struct TaskOutcome {
  TaskResult result = TaskResult::kFailed;
  std::string reason;         // UTF-8, for the user; empty unless failed or skipped
  std::string saved_as;       // the final path written, which may differ from the task's target
  std::uint64_t size = 0;     // the file's full size when known
  std::uint64_t fetched = 0;  // bytes that came over the network in this run
};

}  // namespace torvane::download
