// SPDX-License-Identifier: MIT
#include "app/shell/lesson_table.h"

#include <utility>

namespace torvane::app {

void LessonTable::replace(ListedCourse course, const std::vector<course::Lesson>& lessons) {
  course_ = std::move(course);
  lessons_.clear();
  lessons_.reserve(lessons.size());
  for (const course::Lesson& lesson : lessons) lessons_.push_back({lesson, false});
  // Every new list starts as asking, so end_asking will notify again for it.
  asking_ = true;
  if (listener_ != nullptr) listener_->lessons_replaced();
}

void LessonTable::answer(std::size_t index, const course::Lesson& lesson) {
  if (index >= lessons_.size()) return;
  // Marks the entry answered even when the lesson carries no addresses.
  lessons_[index] = {lesson, true};
  if (listener_ != nullptr) listener_->lesson_answered(index);
}

void LessonTable::end_asking() {
  // Repeat calls without a replace between them notify nothing.
  if (!asking_) return;
  asking_ = false;
  if (listener_ != nullptr) listener_->asking_ended();
}

}  // namespace torvane::app
