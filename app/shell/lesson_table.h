// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <vector>

#include "app/shell/listed_course.h"
#include "course/lesson.h"

namespace torvane::app {

// The lessons the result list shows, as the shell keeps them: the course they were listed for,
// each lesson with its addresses once its answer came, and whether the run asking for them is
// still going. Row k of the list is lesson k. Changed only in the window updates that change
// the list, so the two never disagree; read and changed on the window's thread only.
class LessonTable {
 public:
  // Told of each change, right after it, on the window's thread.
  class Listener {
   public:
    virtual ~Listener() = default;
    // Another course's lessons took the rows: answers for the earlier ones will not come.
    virtual void lessons_replaced() = 0;
    // Lesson `index` got its answer (with or without addresses).
    virtual void lesson_answered(std::size_t index) = 0;
    // No answer will come any more for the lessons still without one.
    virtual void asking_ended() = 0;
  };

  const ListedCourse& course() const { return course_; }
  std::size_t size() const { return lessons_.size(); }
  const course::Lesson& lesson(std::size_t index) const { return lessons_[index].lesson; }
  // Whether the lesson's answer has come; a lesson of a run that has ended without asking for
  // it never gets one.
  bool answered(std::size_t index) const { return lessons_[index].answered; }
  // Whether answers may still come for lessons that have none.
  bool asking() const { return asking_; }

  // A run listed `lessons` of `course`, none answered yet.
  void replace(ListedCourse course, const std::vector<course::Lesson>& lessons);
  // The answer for lesson `index`; an index past the end changes nothing.
  void answer(std::size_t index, const course::Lesson& lesson);
  // The run that listed the lessons has ended.
  void end_asking();

  // At most one listener; null removes it.
  void set_listener(Listener* listener) { listener_ = listener; }

 private:
  struct Entry {
    course::Lesson lesson;
    bool answered = false;
  };

  ListedCourse course_;
  std::vector<Entry> lessons_;
  bool asking_ = false;
  Listener* listener_ = nullptr;
};

}  // namespace torvane::app
