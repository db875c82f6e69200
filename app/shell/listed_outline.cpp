// SPDX-License-Identifier: MIT
#include "app/shell/listed_outline.h"

#include <algorithm>
#include <string>
#include <utility>

#include "course/lesson_columns.h"
#include "runtime/pending_events.h"

namespace torvane::app {

namespace {

constexpr int kRowsPerUpdate = 50;

}  // namespace

ListedOutline::ListedOutline(course::MainView& view, ResultList& list, OutlineRun run)
    : view_(view), list_(list), run_(std::move(run)) {}

bool ListedOutline::wanted() {
  // Checked on the run's thread; once ownership is lost the answer stays false even if the check
  // would pass again.
  if (!superseded_ && run_.owns_window && !run_.owns_window()) superseded_ = true;
  return !superseded_;
}

bool ListedOutline::write(const std::function<void()>& update) {
  if (superseded_) return false;
  bool written = false;
  view_.run_in_window([&] {
    if (!run_.owns_window || run_.owns_window()) {
      update();
      written = true;
    }
  });
  // A refused write makes every later write return false without a window update.
  if (!written) superseded_ = true;
  return written;
}

bool ListedOutline::lessons_listed(const std::vector<course::Lesson>& lessons) {
  // Clearing the list and replacing the table share one update, so the table and the list change
  // together.
  if (!write([&] {
        list_.delete_all_rows();
        if (run_.table != nullptr) run_.table->replace(run_.course, lessons);
      })) {
    return false;
  }
  const int total = static_cast<int>(lessons.size());
  rows_.clear();
  rows_.reserve(lessons.size());
  // Rows go to the window in small groups: one hand-over per row would cost more than the
  // rows themselves, and a group is still short enough to keep the window responsive.
  for (int first = 0; first < total; first += kRowsPerUpdate) {
    // With 120 lessons the groups are rows 0-49, 50-99 and 100-119.
    const int end = std::min(total, first + kRowsPerUpdate);
    const bool written = write([&] {
      for (int j = first; j < end; ++j) {
        const course::Lesson& lesson = lessons[static_cast<std::size_t>(j)];
        // The row index comes from the list and is kept per lesson, so later answers find their
        // row.
        const int row = list_.append_row(std::to_string(lesson.number));
        list_.set_cell(row, course::kNameColumn, lesson.name);
        list_.set_cell(row, course::kIdColumn, lesson.id);
        rows_.push_back(row);
      }
    });
    if (!written) return false;
    // Pending events are processed once per row of the group, after the group's update.
    for (int j = first; j < end; ++j) runtime::process_pending_events();
  }
  runtime::process_pending_events();
  return true;
}

bool ListedOutline::lesson_resolved(std::size_t index, const course::Lesson& lesson) {
  // An index with no row, such as when listing stopped partway, reports failure.
  if (index >= rows_.size()) return false;
  const int row = rows_[index];
  const bool written = write([&] {
    for (const course::Quality quality : course::kAllQualities) {
      list_.set_cell(row, course::address_column(quality), lesson.videos.address(quality));
    }
    if (run_.table != nullptr) run_.table->answer(index, lesson);
  });
  if (!written) return false;
  if (run_.lesson_done) {
    // Reports the lesson's position, not a count of resolved lessons: index 2 of 10 gives (3, 10).
    run_.lesson_done(static_cast<int>(index) + 1, static_cast<int>(rows_.size()));
  }
  return true;
}

void ListedOutline::hint(std::string_view message) {
  write([&] {
    // Because the hint goes through write, a hint from a run that lost the window also marks it
    // superseded.
    if (!run_.may_hint || run_.may_hint()) course::show_hint(view_, message);
  });
}

void ListedOutline::asking_ended() {
  // Goes through write, so a superseded run leaves the newer run's asking state alone.
  if (run_.table != nullptr) write([&] { run_.table->end_asking(); });
}

course::OutlineOutcome show_course_outline(course::MainView& view, ResultList& list,
                                           const course::OutlineRequest& request,
                                           const OutlineRun& run,
                                           const course::FetchOptions& options) {
  ListedOutline shown(view, list, run);
  course::OutlineOutcome outcome = course::fetch_course_outline(shown, request, options);
  // The table hears the end whatever the outcome of the fetch.
  shown.asking_ended();
  return outcome;
}

}  // namespace torvane::app
