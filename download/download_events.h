// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "download/download_task.h"

namespace torvane::download {

// What the downloader reports while it works, called from its worker threads: the front end
// (a terminal, a window) renders it. `task` is the index into the tasks the run was given.
// Calls for one task come in order: started, progress..., finished. Implementations must not
// block for long; a window posts the values on and returns.
class DownloadEvents {
 public:
  virtual ~DownloadEvents() = default;
  // The transfer begins, `offset` bytes already on disk (0 for a fresh file) of `size` (0 when
  // the server announced none).
  virtual void task_started(std::size_t task, std::uint64_t offset, std::uint64_t size) = 0;
  // `done` bytes of `size` are on disk. Called at most a few times a second per task.
  virtual void task_progress(std::size_t task, std::uint64_t done, std::uint64_t size) = 0;
  // Something the user should know that does not end the task: a renamed target, an address
  // asked for again, a retry.
  virtual void task_note(std::size_t task, const std::string& note) = 0;
  virtual void task_finished(std::size_t task, const TaskOutcome& outcome) = 0;
};

}  // namespace torvane::download
