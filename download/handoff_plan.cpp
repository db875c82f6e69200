// SPDX-License-Identifier: MIT
#include "download/handoff_plan.h"

#include <cstdio>
#include <utility>

#include "http/request_headers.h"
#include "text/codepage.h"
#include "text/gbk_text.h"
#include "text/terminal_text.h"

namespace torvane::download {
namespace {

// True when the value holds CR, LF or a zero byte. The explicit length 3 keeps the NUL in the
// searched set instead of ending the literal there. Such a value is dropped with a warning rather
// than handed on.
bool breaks_a_line(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Spaces and control characters inside an address would end it on its line or start an
// option, so they are percent-encoded.
std::string encode_blanks(std::string_view utf8) {
  std::string encoded;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    // Each blank or control byte becomes three characters: a space (0x20) gives "%20" and DEL
    // gives "%7F". Bytes above 0x7F, such as UTF-8 letters, pass as they are.
    if (byte <= 0x20 || byte == 0x7F) {
      // Four bytes hold '%', two hex digits and the zero that snprintf writes.
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      encoded += escape;
    } else {
      encoded += c;
    }
  }
  return encoded;
}

std::string lesson_label(const course::Lesson& lesson) {
  return "lesson " + std::to_string(lesson.number) + " (" + text::terminal_text(lesson.name) + ")";
}

}  // namespace

bool is_download_address(std::string_view utf8) {
  // Ends as the length of the matching scheme prefix, or 0 when none matches. The three prefixes
  // cannot both match, so at most one sets it.
  std::size_t host = 0;
  for (const std::string_view scheme : {"http://", "https://", "ftp://"}) {
    if (text::starts_with_ignoring_case(utf8, scheme)) host = scheme.size();
  }
  if (host == 0 || host >= utf8.size()) return false;
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; };
  return std::string_view("/?#@").find(utf8[host]) == std::string_view::npos &&
         !blank(utf8[host]) && !blank(utf8.back());
}

std::optional<std::string> handoff_address(std::string_view gbk) {
  const std::string address = text::gbk_to_utf8(gbk);
  // The check runs on the UTF-8 text before blanks are encoded. A space inside the address
  // therefore passes and is escaped, while one at either end is refused.
  if (!is_download_address(address)) return std::nullopt;
  return encode_blanks(address);
}

std::string request_user_agent() {
  // The block is built with no extra headers, so its User-Agent is the engine's own. When no CRLF
  // follows, find gives npos and substr takes the rest of the block.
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
  // A page address with a line break is left out entirely, so page_address stays empty.
  if (breaks_a_line(page_address)) {
    warnings.push_back("the page address holds a line break; it is not given as the referer");
  } else {
    course.page_address = std::string(page_address);
  }
  // The default width follows the full lesson count, including lessons later left out: 120 lessons
  // give {index:03}.
  const NameTemplate name_template =
      settings.name_template ? *settings.name_template
                             : NameTemplate::default_for(static_cast<int>(lessons.size()));
  for (std::size_t index = 0; index < lessons.size(); ++index) {
    const course::Lesson& listed = lessons[index];
    const Quality* chosen = nullptr;
    // Qualities are tried in settings order, and the first non-empty address wins. If that address
    // then fails is_download_address, the lesson is dropped; the next quality is not tried.
    for (const Quality& quality : settings.qualities) {
      if (!listed.videos.address(quality).empty()) {
        chosen = &quality;
        break;
      }
    }
    if (chosen == nullptr) {
      std::string names;
      // Joins the quality names with ", " for the warning.
      for (const Quality quality : settings.qualities) {
        names += (names.empty() ? "" : ", ") + std::string(quality_name(quality));
      }
      warnings.push_back(lesson_label(listed) + " left out: it has no address of " + names);
      continue;
    }
    const std::optional<std::string> address = handoff_address(listed.videos.address(*chosen));
    if (!address) {
      warnings.push_back(lesson_label(listed) + " left out: its " +
                         std::string(quality_name(*chosen)) +
                         " address is not an absolute http, https or ftp address");
      continue;
    }
    NameFields fields;
    fields.course_id = course.course_id;
    fields.index = listed.number;
    fields.name = text::gbk_to_utf8(listed.name);
    fields.lesson_id = text::gbk_to_utf8(listed.id);
    fields.quality = std::string(quality_name(*chosen));
    fields.ext = std::string(quality_extension(*chosen));
    // `paths` is shared across all lessons of the loop and is given the expanded name, the fields
    // and settings.name_is_free. Nothing back means no name it tried was free.
    std::optional<std::string> file =
        paths.claim(name_template.expand(fields), fields, settings.name_is_free);
    if (!file) {
      warnings.push_back(lesson_label(listed) +
                         " left out: every file name tried for it is taken on disk");
      continue;
    }
    HandoffLesson lesson;
    // The position in `lessons`, not the lesson's own number, so it indexes course.listed.
    lesson.index = index;
    lesson.quality = *chosen;
    lesson.address = *address;
    lesson.file = std::move(*file);
    if (settings.cookies != nullptr) {
      // The jar is looked up by the encoded address, the one actually handed on.
      lesson.cookie = text::gbk_to_utf8(settings.cookies->jar_for(*address));
      if (breaks_a_line(lesson.cookie)) {
        warnings.push_back(lesson_label(listed) +
                           ": its cookies hold a line break and are not handed on");
        lesson.cookie.clear();
      }
    }
    course.lessons.push_back(std::move(lesson));
  }
  // `lessons` is moved only after the loop, because `listed` refers into it until then.
  course.listed = std::move(lessons);
  return course;
}

}  // namespace torvane::download
