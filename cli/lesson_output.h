// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_options.h"
#include "cli/terminal_view.h"

// The two listing formats of the lesson rows; all write UTF-8. The rows come in list order,
// so a lesson's number is its position from 1, as column 0 shows it.
namespace torvane::cli {

// Each stops early once `out` has failed.
// `with_titles` writes the row of column titles first.
void write_tsv(std::ostream& out, const std::vector<LessonRow>& rows, bool with_titles = true);
void write_jsonl(std::ostream& out, const std::vector<LessonRow>& rows);

// True for an absolute http, https or ftp address (UTF-8) with a host and nothing blank at
// its ends: anything else would be read as a comment, an option or another address.
bool is_download_address(std::string_view utf8);

// A JSON string literal, quotes included, of UTF-8 text.
std::string json_string(std::string_view utf8);

}  // namespace torvane::cli
