// SPDX-License-Identifier: MIT
#include "course/dwr_call.h"

#include "text/gbk_text.h"

namespace torvane::course {

Text build_outline_body(std::string_view course_id) {
  return text::replace_all(outline_body_template, "123123123", course_id);
}

Text build_lesson_body(std::string_view lesson_id, std::string_view course_id) {
  // The course ID goes in first, so a lesson ID that happens to hold "zjid" stays as it is.
  const Text with_course = text::replace_all(lesson_body_template, "zjid", course_id);
  return text::replace_all(with_course, "kcid", lesson_id);
}

Text lesson_video_address(std::string_view platform_host) {
  Text address = "http://";
  address += platform_host;
  address += lesson_video_path;
  return address;
}

}  // namespace torvane::course
