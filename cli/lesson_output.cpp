// SPDX-License-Identifier: MIT
#include "cli/lesson_output.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "course/lesson_columns.h"
#include "text/codepage.h"
#include "text/gbk_text.h"
#include "text/terminal_text.h"

namespace torvane::cli {

namespace {

// Column titles of the result list, GBK: 编号, 课程名, 课程ID and the six address columns.
bool is_control(unsigned code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// A TSV cell: tabs and line breaks would split the record, so they become spaces; the other
// control characters would reach the terminal, so they become '?'.
std::string tsv_cell(std::string_view gbk) {
  // GBK's second bytes are 0x40 and above, so these bytes are always characters of their own.
  text::Text cell(gbk);
  for (char& c : cell) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return text::terminal_text(cell);
}

}  // namespace

std::string json_string(std::string_view utf8) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\b':
        quoted += "\\b";
        break;
      case '\f':
        quoted += "\\f";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default: {
        // The other C0 controls, DEL, and the C1 controls (U+0080 to U+009F, two bytes in
        // UTF-8) are escaped too: a terminal would act on them.
        unsigned code = static_cast<unsigned char>(c);
        if (code == 0xC2 && i + 1 < utf8.size() &&
            static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
          code = static_cast<unsigned char>(utf8[++i]);
        } else if (code >= 0x80) {
          quoted += c;  // any other byte of a multi-byte character
          break;
        }
        if (is_control(code)) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", code);
          quoted += escape;
        } else {
          quoted += c;
        }
      }
    }
  }
  quoted += '"';
  return quoted;
}

void write_tsv(std::ostream& out, const std::vector<course::Lesson>& lessons, bool with_titles) {
  if (with_titles) {
    for (std::size_t column = 0; column < course::kLessonColumnTitles.size(); ++column) {
      out << (column == 0 ? "" : "\t") << course::kLessonColumnTitles[column];
    }
    out << '\n';
  }
  for (const course::Lesson& lesson : lessons) {
    if (!out) return;
    out << tsv_cell(std::to_string(lesson.number)) << '\t' << tsv_cell(lesson.name) << '\t'
        << tsv_cell(lesson.id);
    for (const course::Quality quality : course::kAllQualities) {
      out << '\t' << tsv_cell(lesson.videos.address(quality));
    }
    out << '\n';
  }
}

void write_jsonl(std::ostream& out, const std::vector<course::Lesson>& lessons) {
  for (std::size_t index = 0; index < lessons.size() && out; ++index) {
    const course::Lesson& lesson = lessons[index];
    out << "{\"number\":" << lesson.number
        << ",\"name\":" << json_string(text::gbk_to_utf8(lesson.name))
        << ",\"id\":" << json_string(text::gbk_to_utf8(lesson.id));
    for (const course::QualityNames& quality : course::kQualityTable) {
      out << ",\"" << quality.key
          << "\":" << json_string(text::gbk_to_utf8(lesson.videos.address(quality.quality)));
    }
    out << "}\n";
  }
}

}  // namespace torvane::cli
