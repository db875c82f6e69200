// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A command line split into its words as a shell would hand them to the program, for reading the
// commands that browsers' "Copy as cURL" writes. Nothing when a quote is left open, as a command
// copied only in part leaves it.
namespace torvane::http {

// bash: words apart at blanks and line breaks; '...' taken as it stands; "..." with '\' before
// '"', '\', '$', '`' or a line break; $'...' with the ANSI-C escapes (\n, \t, \xHH, \uHHHH,
// \UHHHHHHHH, octal and the rest), code points written in UTF-8; '\' before a line break
// continues the line and before any other character takes it as it stands.
[[nodiscard]] std::optional<std::vector<std::string>> bash_words(std::string_view command);

// cmd.exe, then the C run time's reading of the command line: '^' outside "..." takes the next
// character as it stands ('^' before a line break continues the line), then words apart at
// blanks outside "...", with the run time's backslash rules ('\"' is a '"', "" in quotes is one
// '"'). That reads both "..." and the ^"...^" with \^" inside that browsers write.
[[nodiscard]] std::optional<std::vector<std::string>> cmd_words(std::string_view command);

}  // namespace torvane::http
