// SPDX-License-Identifier: MIT
#include "download/download_tasks.h"

#include "text/codepage.h"

namespace torvane::download {

std::string path_under(std::string_view folder, std::string_view file) {
  if (folder.empty()) return std::string(file);
  std::string path(folder);
  // "C:\videos\" and "videos/" already end in a separator; a second would be harmless on
  // POSIX but shows in every message.
  if (path.back() != '/' && path.back() != '\\') path += '/';
  path += file;
  return path;
}

std::vector<DownloadTask> download_tasks(const HandoffCourse& course) {
  std::vector<DownloadTask> tasks;
  tasks.reserve(course.lessons.size());
  for (const HandoffLesson& lesson : course.lessons) {
    const course::Lesson& listed = course.listed.at(lesson.index);
    DownloadTask task;
    task.course_id = course.course_id;
    task.lesson_id = text::gbk_to_utf8(listed.id);
    task.lesson_number = listed.number;
    task.lesson_name = text::gbk_to_utf8(listed.name);
    task.quality = lesson.quality;
    task.address = lesson.address;
    task.cookie = lesson.cookie;
    task.referer = course.page_address;
    task.target = path_under(course.output_dir, lesson.file);
    tasks.push_back(std::move(task));
  }
  return tasks;
}

}  // namespace torvane::download
