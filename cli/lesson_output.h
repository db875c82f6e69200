// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_options.h"
#include "course/lesson.h"

// The two listing formats of a course's lessons; both write UTF-8. The lessons come in outline
// order.
namespace torvane::cli {

// Each stops early once `out` has failed.
// TSV has one line per lesson: number, name, ID and the six addresses; `with_titles` writes the
// line of column titles first.
void write_tsv(std::ostream& out, const std::vector<course::Lesson>& lessons,
               bool with_titles = true);
void write_jsonl(std::ostream& out, const std::vector<course::Lesson>& lessons);

// A JSON string literal, quotes included, of UTF-8 text.
std::string json_string(std::string_view utf8);

}  // namespace torvane::cli
