// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>

#include "cli/download_progress.h"
#include "course/fetch_options.h"
#include "download/handoff_plan.h"

namespace torvane::cli {

// What the downloads of a run share between its courses.
struct DownloadRun {
  const Options& options;
  const course::FetchOptions& fetch;  // how the lessons were asked for; addresses are renewed so
  std::ostream& out;                  // progress
  std::ostream& err;                  // the files that failed, and why
  ProgressStyle style;                // not kAuto
  std::chrono::milliseconds retry_wait;
  const std::atomic<bool>& stop;
};

// Downloads the files of a course's plan and gives the exit code: 0 when every file is complete
// (fetched now or before), kExitDownloadsFailed when any failed (each named on `err` with its
// lesson and reason), kExitInterrupted when `stop` ended the run.
int download_course(const DownloadRun& run, const download::HandoffCourse& course);

}  // namespace torvane::cli
