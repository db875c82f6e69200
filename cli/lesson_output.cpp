// SPDX-License-Identifier: MIT
#include "cli/lesson_output.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "text/codepage.h"

namespace torvane::cli {

namespace {

// Column titles of the result list, GBK: 编号, 课程名, 课程ID and the six address columns.
constexpr std::array<std::string_view, 9> kColumnTitles{
    "\xB1\xE0\xBA\xC5",
    "\xBF\xCE\xB3\xCC\xC3\xFB",
    "\xBF\xCE\xB3\xCC"
    "ID",
    "flv\xB1\xEA\xC7\xE5\xCF\xC2\xD4\xD8",
    "flv\xB8\xDF\xC7\xE5\xCF\xC2\xD4\xD8",
    "flv\xB3\xAC\xC7\xE5\xCF\xC2\xD4\xD8",
    "mp4\xB1\xEA\xC7\xE5\xCF\xC2\xD4\xD8",
    "mp4\xB8\xDF\xC7\xE5\xCF\xC2\xD4\xD8",
    "mp4\xB3\xAC\xC7\xE5\xCF\xC2\xD4\xD8",
};

constexpr std::array<std::string_view, 6> kAddressKeys{"flv_hd", "flv_sd", "flv_shd",
                                                       "mp4_hd", "mp4_sd", "mp4_shd"};

bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// A TSV cell: tabs and line breaks would split the record, so they become spaces.
std::string tsv_cell(std::string_view gbk) {
  std::string utf8 = text::gbk_to_utf8(gbk);
  for (char& c : utf8) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return utf8;
}

// An address on an aria2 input line: whitespace and control characters would end it or add
// options, so they are percent-encoded.
std::string aria2_address(std::string_view gbk) {
  std::string encoded;
  for (const char c : text::gbk_to_utf8(gbk)) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_control(byte) || byte == ' ') {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      encoded += escape;
    } else {
      encoded += c;
    }
  }
  return encoded;
}

}  // namespace

std::string json_string(std::string_view utf8) {
  std::string quoted = "\"";
  for (const char c : utf8) {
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
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(c));
          quoted += escape;
        } else {
          quoted += c;
        }
    }
  }
  quoted += '"';
  return quoted;
}

std::string windows_file_name(std::string_view utf8) {
  std::string name(utf8);
  for (char& c : name) {
    if (is_control(static_cast<unsigned char>(c)) ||
        std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) {
      c = '_';
    }
  }
  return name;
}

void write_tsv(std::ostream& out, const std::vector<LessonRow>& rows) {
  for (std::size_t column = 0; column < kColumnTitles.size(); ++column) {
    out << (column == 0 ? "" : "\t") << text::gbk_to_utf8(kColumnTitles[column]);
  }
  out << '\n';
  for (const LessonRow& row : rows) {
    for (std::size_t column = 0; column < row.size(); ++column) {
      out << (column == 0 ? "" : "\t") << tsv_cell(row[column]);
    }
    out << '\n';
  }
}

void write_jsonl(std::ostream& out, const std::vector<LessonRow>& rows) {
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const LessonRow& row = rows[index];
    out << "{\"number\":" << index + 1 << ",\"name\":" << json_string(text::gbk_to_utf8(row[1]))
        << ",\"id\":" << json_string(text::gbk_to_utf8(row[2]));
    for (std::size_t k = 0; k < kAddressKeys.size(); ++k) {
      out << ",\"" << kAddressKeys[k] << "\":" << json_string(text::gbk_to_utf8(row[3 + k]));
    }
    out << "}\n";
  }
}

int write_aria2(std::ostream& out, const std::vector<LessonRow>& rows, Quality quality) {
  const std::size_t column = static_cast<std::size_t>(quality_column(quality));
  const std::size_t width = std::max<std::size_t>(2, std::to_string(rows.size()).size());
  int written = 0;
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const LessonRow& row = rows[index];
    if (row[column].empty()) continue;
    std::string number = std::to_string(index + 1);
    if (number.size() < width) number.insert(0, width - number.size(), '0');
    std::string file_name = number;
    const std::string name = windows_file_name(text::gbk_to_utf8(row[1]));
    if (!name.empty()) file_name += " " + name;
    file_name += ".";
    file_name += quality_extension(quality);
    out << aria2_address(row[column]) << "\n  out=" << file_name << '\n';
    ++written;
  }
  return written;
}

}  // namespace torvane::cli
