// SPDX-License-Identifier: MIT
#include "cli/handoff.h"

#include <nlohmann/json.hpp>

#include "course/quality_table.h"
#include "text/codepage.h"

namespace torvane::cli {
namespace {

// A lesson name on one playlist line: control characters become spaces.
std::string one_line(std::string utf8) {
  // Each byte below 0x20 and DEL becomes a space, and bytes 0x80 and above are kept, so multi-byte
  // UTF-8 characters pass through whole. Without this, a line break in a name would end the
  // #EXTINF line, and the rest of the name would be read as an address.
  for (char& c : utf8) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return utf8;
}

}  // namespace

void write_aria2(std::ostream& out, const download::HandoffCourse& course) {
  for (const download::HandoffLesson& lesson : course.lessons) {
    // The stream is checked before each lesson, so nothing more is tried once it has failed;
    // lessons already written stay in the output.
    if (!out) return;
    // aria2 treats an unindented line as a new address and the indented option lines under it as
    // belonging to that address.
    out << lesson.address << "\n  out=" << lesson.file << '\n';
    if (!course.output_dir.empty()) out << "  dir=" << course.output_dir << '\n';
    if (!course.page_address.empty()) out << "  referer=" << course.page_address << '\n';
    if (!lesson.cookie.empty()) out << "  header=Cookie: " << lesson.cookie << '\n';
  }
}

void write_ef2(std::ostream& out, const download::HandoffCourse& course) {
  for (const download::HandoffLesson& lesson : course.lessons) {
    if (!out) return;
    // Each lesson is one record between "<" and ">" lines, and the User-Agent line is written even
    // when `user_agent` is empty.
    out << "<\r\n" << lesson.address << "\r\n";
    if (!course.page_address.empty()) out << "referer: " << course.page_address << "\r\n";
    out << "User-Agent: " << course.user_agent << "\r\n";
    if (!lesson.cookie.empty()) out << "cookie: " << lesson.cookie << "\r\n";
    out << ">\r\n";
  }
}

void write_m3u(std::ostream& out, const download::HandoffCourse& course, bool header) {
  if (header) out << "#EXTM3U\n";
  for (const download::HandoffLesson& lesson : course.lessons) {
    if (!out) return;
    // `lesson.index` must index `course.listed`: the name comes from the course listing, the
    // address from the plan, and -1 is the M3U value for an unknown duration.
    out << "#EXTINF:-1," << one_line(text::gbk_to_utf8(course.listed[lesson.index].name)) << '\n'
        << lesson.address << '\n';
  }
}

void write_json(std::ostream& out, const download::HandoffCourse& course) {
  nlohmann::json lessons = nlohmann::json::array();
  // `next` walks `course.lessons` beside `listed` and only matches when the plan is ordered by
  // `index`. Example: with planned indices 1 and 3 of listed 0..3, entries 0 and 2 get nulls, and
  // 1 and 3 get their quality and file.
  std::size_t next = 0;
  for (std::size_t index = 0; index < course.listed.size(); ++index) {
    const course::Lesson& listed = course.listed[index];
    nlohmann::json lesson = {{"number", listed.number},
                             {"name", text::gbk_to_utf8(listed.name)},
                             {"id", text::gbk_to_utf8(listed.id)}};
    // Each quality in the table adds one key, whose value is that quality's address converted from
    // GBK.
    for (const course::QualityNames& quality : course::kQualityTable) {
      lesson[std::string(quality.key)] = text::gbk_to_utf8(listed.videos.address(quality.quality));
    }
    if (next < course.lessons.size() && course.lessons[next].index == index) {
      lesson["quality"] = std::string(download::quality_name(course.lessons[next].quality));
      lesson["file"] = course.lessons[next].file;
      ++next;
    } else {
      // Lessons that are not handed off still appear, with explicit nulls, so every object carries
      // the same keys.
      lesson["quality"] = nullptr;
      lesson["file"] = nullptr;
    }
    lessons.push_back(std::move(lesson));
  }
  const nlohmann::json document = {{"course_id", course.course_id},
                                   {"page_address", course.page_address},
                                   {"lessons", std::move(lessons)}};
  // Text that is not UTF-8 cannot come from the conversions above; should it ever, it is
  // replaced rather than ending the program.
  out << document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace torvane::cli
