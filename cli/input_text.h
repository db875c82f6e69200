// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::cli {

// A path named in UTF-8, as the program's arguments are, on every platform.
std::filesystem::path utf8_path(std::string_view utf8);

// The whole content of the file named `name`, or of `standard_input` for "-". Nothing, with
// the reason in `error`, when it cannot be read.
std::optional<std::string> read_input(std::string_view name, std::istream* standard_input,
                                      std::string& error);

// The page addresses of a batch file: one per line, spaces around it dropped, blank lines and
// lines starting with '#' skipped; LF or CR LF.
std::vector<std::string> batch_addresses(std::string_view content);

}  // namespace torvane::cli
