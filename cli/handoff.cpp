// SPDX-License-Identifier: MIT
#include "cli/handoff.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "cli/lesson_output.h"
#include "http/request_headers.h"
#include "text/codepage.h"
#include "text/gbk_text.h"

namespace torvane::cli {
namespace {

constexpr std::string_view kAddressKeys[] = {"flv_hd", "flv_sd", "flv_shd",
                                             "mp4_hd", "mp4_sd", "mp4_shd"};

bool breaks_a_line(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Spaces and control characters inside an address would end it on its line or start an
// option, so they are percent-encoded.
std::string encode_blanks(std::string_view utf8) {
  std::string encoded;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      encoded += escape;
    } else {
      encoded += c;
    }
  }
  return encoded;
}

// A lesson name on one playlist line: control characters become spaces.
std::string one_line(std::string utf8) {
  for (char& c : utf8) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return utf8;
}

std::string lesson_label(const course::Lesson& lesson) {
  return "lesson " + std::to_string(lesson.number) + " (" + terminal_text(lesson.name) + ")";
}

}  // namespace

std::string request_user_agent() {
  const std::string block = http::build_header_block({}, nullptr);
  constexpr std::string_view kName = "User-Agent: ";
  const std::size_t at = block.find(kName);
  if (at == std::string::npos) return {};
  const std::size_t start = at + kName.size();
  return block.substr(start, block.find("\r\n", start) - start);
}

HandoffCourse prepare_handoff(std::vector<course::Lesson> lessons, std::string_view course_id,
                              std::string_view page_address, const HandoffSettings& settings,
                              UniquePaths& paths, std::vector<std::string>& warnings) {
  HandoffCourse course;
  course.course_id = text::gbk_to_utf8(course_id);
  course.output_dir = settings.output_dir;
  course.user_agent = request_user_agent();
  if (breaks_a_line(page_address)) {
    warnings.push_back("the page address holds a line break; it is not given as the referer");
  } else {
    course.page_address = std::string(page_address);
  }
  const NameTemplate name_template =
      settings.name_template ? *settings.name_template
                             : NameTemplate::default_for(static_cast<int>(lessons.size()));
  for (std::size_t index = 0; index < lessons.size(); ++index) {
    const course::Lesson& listed = lessons[index];
    const Quality* chosen = nullptr;
    for (const Quality& quality : settings.qualities) {
      if (!listed.videos.address(quality).empty()) {
        chosen = &quality;
        break;
      }
    }
    if (chosen == nullptr) {
      std::string names;
      for (const Quality quality : settings.qualities) {
        names += (names.empty() ? "" : ", ") + std::string(quality_name(quality));
      }
      warnings.push_back(lesson_label(listed) + " left out: it has no address of " + names);
      continue;
    }
    const std::string address = text::gbk_to_utf8(listed.videos.address(*chosen));
    if (!is_download_address(address)) {
      warnings.push_back(lesson_label(listed) + " left out: its " +
                         std::string(quality_name(*chosen)) +
                         " address is not an absolute http, https or ftp address");
      continue;
    }
    HandoffLesson lesson;
    lesson.index = index;
    lesson.quality = *chosen;
    lesson.address = encode_blanks(address);
    NameFields fields;
    fields.course_id = course.course_id;
    fields.index = listed.number;
    fields.name = text::gbk_to_utf8(listed.name);
    fields.lesson_id = text::gbk_to_utf8(listed.id);
    fields.quality = std::string(quality_name(*chosen));
    fields.ext = std::string(quality_extension(*chosen));
    lesson.file = paths.claim(name_template.expand(fields));
    if (settings.cookies != nullptr) {
      lesson.cookie = text::gbk_to_utf8(settings.cookies->jar_for(address));
      if (breaks_a_line(lesson.cookie)) {
        warnings.push_back(lesson_label(listed) +
                           ": its cookies hold a line break and are not handed on");
        lesson.cookie.clear();
      }
    }
    course.lessons.push_back(std::move(lesson));
  }
  course.listed = std::move(lessons);
  return course;
}

void write_aria2(std::ostream& out, const HandoffCourse& course) {
  for (const HandoffLesson& lesson : course.lessons) {
    if (!out) return;
    out << lesson.address << "\n  out=" << lesson.file << '\n';
    if (!course.output_dir.empty()) out << "  dir=" << course.output_dir << '\n';
    if (!course.page_address.empty()) out << "  referer=" << course.page_address << '\n';
    if (!lesson.cookie.empty()) out << "  header=Cookie: " << lesson.cookie << '\n';
  }
}

void write_ef2(std::ostream& out, const HandoffCourse& course) {
  for (const HandoffLesson& lesson : course.lessons) {
    if (!out) return;
    out << "<\r\n" << lesson.address << "\r\n";
    if (!course.page_address.empty()) out << "referer: " << course.page_address << "\r\n";
    out << "User-Agent: " << course.user_agent << "\r\n";
    if (!lesson.cookie.empty()) out << "cookie: " << lesson.cookie << "\r\n";
    out << ">\r\n";
  }
}

void write_m3u(std::ostream& out, const HandoffCourse& course, bool header) {
  if (header) out << "#EXTM3U\n";
  for (const HandoffLesson& lesson : course.lessons) {
    if (!out) return;
    out << "#EXTINF:-1," << one_line(text::gbk_to_utf8(course.listed[lesson.index].name)) << '\n'
        << lesson.address << '\n';
  }
}

void write_json(std::ostream& out, const HandoffCourse& course) {
  nlohmann::json lessons = nlohmann::json::array();
  std::size_t next = 0;
  for (std::size_t index = 0; index < course.listed.size(); ++index) {
    const course::Lesson& listed = course.listed[index];
    nlohmann::json lesson = {{"number", listed.number},
                             {"name", text::gbk_to_utf8(listed.name)},
                             {"id", text::gbk_to_utf8(listed.id)}};
    for (std::size_t k = 0; k < std::size(kAddressKeys); ++k) {
      lesson[std::string(kAddressKeys[k])] =
          text::gbk_to_utf8(listed.videos.address(course::kAllQualities[k]));
    }
    if (next < course.lessons.size() && course.lessons[next].index == index) {
      lesson["quality"] = std::string(quality_name(course.lessons[next].quality));
      lesson["file"] = course.lessons[next].file;
      ++next;
    } else {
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
