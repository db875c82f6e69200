// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "app/shell/hint_turns.h"
#include "app/shell/lesson_table.h"
#include "app/shell/result_list.h"
#include "course/build_settings.h"
#include "course/main_view.h"
#include "course/software_info.h"

namespace torvane::app {

// Starts one parse worker per parse command that finds a course ID. The newest worker owns
// the result list and the status line; an older one stops at its next step and writes nothing
// more. With a sign-in, each run sends its cookies and keeps what the platform sets, and a run
// that ends with lessons but no address says on the status line that a sign-in is wanted.
class ParseWorkers {
 public:
  ParseWorkers(course::MainView& view, ResultList& list, const course::SoftwareInfo& info,
               course::BuildSettings settings, ShellLinks links = {});
  // Waits for the workers still running.
  ~ParseWorkers();
  ParseWorkers(const ParseWorkers&) = delete;
  ParseWorkers& operator=(const ParseWorkers&) = delete;

  // The parse command, on the window's thread. Returns the course ID it found (and started a
  // worker for), or nothing when the address holds none.
  std::optional<text::Text> parse_command(std::string_view page_address);

  // The lessons the result list shows, with their course: the newest run's once its lessons
  // replaced the rows. Window thread only.
  LessonTable& lessons();

  // Whether every worker started so far has ended. A window's own thread waits for that by
  // running its events until this holds: a worker may still be waiting on the window.
  bool idle();

  // Blocks until every worker started so far has ended.
  void wait_idle();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace torvane::app
