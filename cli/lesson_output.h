// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_options.h"
#include "cli/terminal_view.h"

// The three output formats of the lesson rows; all write UTF-8. The rows come in list order,
// so a lesson's number is its position from 1, as column 0 shows it.
namespace torvane::cli {

void write_tsv(std::ostream& out, const std::vector<LessonRow>& rows);
void write_jsonl(std::ostream& out, const std::vector<LessonRow>& rows);
// Returns how many lessons had an address of that quality.
int write_aria2(std::ostream& out, const std::vector<LessonRow>& rows, Quality quality);

// A JSON string literal, quotes included, of UTF-8 text.
std::string json_string(std::string_view utf8);

// A file name Windows accepts: <>:"/\|?* and control characters become '_'.
std::string windows_file_name(std::string_view utf8);

}  // namespace torvane::cli
