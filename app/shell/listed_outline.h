// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "app/shell/lesson_table.h"
#include "app/shell/listed_course.h"
#include "app/shell/result_list.h"
#include "course/course_outline.h"
#include "course/main_view.h"

namespace torvane::app {

// How a run shares the window with later runs, and how it reports its progress.
struct OutlineRun {
  // Asked on the window's thread right before each write to the list or status line, and on the
  // run's own thread before each request. Once it says false the run writes and asks nothing
  // more. Empty: the run owns the window until it ends.
  std::function<bool()> owns_window;
  // Asked before each hint is written; false leaves the status line to another command.
  // Empty: every hint is written.
  std::function<bool()> may_hint;
  // Where the lessons are kept beside the list, changed in the same window updates as the
  // rows; null: nowhere. `course` is what they are kept as.
  LessonTable* table = nullptr;
  ListedCourse course;
  // Called on the run's thread after lesson `done` (from 1) of `total` has its addresses.
  std::function<void(int done, int total)> lesson_done;
};

// Shows a run's lessons in the result list: the rows are replaced by one per lesson (number,
// name, ID), each row gets its six addresses when its lesson resolves, and hints go to the
// status line. Each write is one window update that lands only while the run still owns the
// window; the ownership check and the write cannot be split by a newer run.
class ListedOutline final : public course::OutlineEvents {
 public:
  ListedOutline(course::MainView& view, ResultList& list, OutlineRun run = {});

  bool wanted() override;
  bool lessons_listed(const std::vector<course::Lesson>& lessons) override;
  bool lesson_resolved(std::size_t index, const course::Lesson& lesson) override;
  void hint(std::string_view message) override;
  // Once the run has returned: the table hears that no more answers will come.
  void asking_ended();

  // Whether a newer run has taken the window from this one.
  bool superseded() const { return superseded_; }

 private:
  bool write(const std::function<void()>& update);

  course::MainView& view_;
  ResultList& list_;
  OutlineRun run_;
  bool superseded_ = false;
  std::vector<int> rows_;  // the row of each listed lesson
};

// Resolves a course into the result list and status line, as the parse command does.
course::OutlineOutcome show_course_outline(course::MainView& view, ResultList& list,
                                           const course::OutlineRequest& request,
                                           const OutlineRun& run = {},
                                           const course::FetchOptions& options = {});

}  // namespace torvane::app
