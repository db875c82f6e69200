// SPDX-License-Identifier: MIT
#include "cli/input_text.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace torvane::cli {

std::filesystem::path utf8_path(std::string_view utf8) {
  // Built from char8_t units, the path is decoded as UTF-8 on every platform instead of in the
  // local code page.
  const std::u8string units(utf8.begin(), utf8.end());
  return std::filesystem::path(units);
}

std::optional<std::string> read_input(std::string_view name, std::istream* standard_input,
                                      std::string& error) {
  if (name == "-") {
    if (standard_input == nullptr) {
      error = "standard input is not available";
      return std::nullopt;
    }
    std::ostringstream content;
    // Reads standard input to its end, with no size limit.
    content << standard_input->rdbuf();
    return content.str();
  }
  const std::filesystem::path path = utf8_path(name);
  // A folder opens on some systems and then fails the first read; say what it is instead.
  std::error_code status_error;
  // A failure to query the status is ignored, and the open below then reports the problem.
  if (std::filesystem::is_directory(path, status_error)) {
    error = std::string(name) + " is a folder, not a file";
    return std::nullopt;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open " + std::string(name) + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // istream::read turns a failing read into badbit, where a stream buffer iterator would let the
  // library's exception escape.
  std::string content;
  std::array<char, 64 * 1024> buffer;
  // errno is cleared so that a value left over from an earlier call is not reported as the cause
  // of a read error.
  errno = 0;
  // The gcount test also takes the last partial block. Example: for 100 KiB, the first read gives
  // 64 KiB, the second fails with 36 KiB in gcount, and the third ends the loop with 0.
  while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
         file.gcount() > 0) {
    content.append(buffer.data(), static_cast<std::size_t>(file.gcount()));
  }
  // eof and failbit are how the loop normally ends, so only badbit counts as a read error.
  if (file.bad()) {
    error = "cannot read " + std::string(name);
    if (errno != 0) error += std::string(": ") + std::strerror(errno);
    return std::nullopt;
  }
  return content;
}

std::vector<std::string> batch_addresses(std::string_view content) {
  std::vector<std::string> addresses;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    // With no '\n' left, the rest is the last line and `content` becomes empty.
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) continue;
    // find_last_not_of cannot return npos here, because `first` found a non-blank character; a CR
    // before the LF is trimmed with the spaces.
    line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    // Only a '#' at the first non-blank character marks a comment, so a '#' later in a line stays
    // part of the address.
    if (line.front() == '#') continue;
    addresses.emplace_back(line);
  }
  return addresses;
}

}  // namespace torvane::cli
