// SPDX-License-Identifier: MIT
#include "cli/input_text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace torvane::cli {

std::filesystem::path utf8_path(std::string_view utf8) {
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
    content << standard_input->rdbuf();
    return content.str();
  }
  std::ifstream file(utf8_path(name), std::ios::binary);
  if (!file) {
    error = "cannot open " + std::string(name) + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    error = "cannot read " + std::string(name);
    return std::nullopt;
  }
  return content;
}

std::vector<std::string> batch_addresses(std::string_view content) {
  std::vector<std::string> addresses;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) continue;
    line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    if (line.front() == '#') continue;
    addresses.emplace_back(line);
  }
  return addresses;
}

}  // namespace torvane::cli
