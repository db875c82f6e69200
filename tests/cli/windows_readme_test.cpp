// SPDX-License-Identifier: MIT
// The README that the Windows package ships: it ends with the program's own --help, and its
// examples are commands the program accepts, so it cannot fall behind the options.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace torvane::cli {
namespace {

std::string windows_readme() {
  std::ifstream in(TORVANE_WINDOWS_README, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WindowsReadme, EndsWithTheHelpText) {
  const std::string readme = windows_readme();
  ASSERT_FALSE(readme.empty()) << "cannot read " << TORVANE_WINDOWS_README;
  const std::string help = help_text();
  ASSERT_GE(readme.size(), help.size());
  EXPECT_EQ(readme.substr(readme.size() - help.size()), help)
      << TORVANE_WINDOWS_README << " must end with the output of torvane-cli --help:\n"
      << help;
}

// The words of an example command after the program's name, up to a redirection; quotes
// around a word are dropped.
std::vector<std::string> example_arguments(const std::string& line) {
  std::istringstream words(line.substr(line.find(".exe ") + 5));
  std::vector<std::string> arguments;
  for (std::string word; words >> word;) {
    if (word == ">" || word == "<" || word == "|") break;
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
      word = word.substr(1, word.size() - 2);
    }
    arguments.push_back(word);
  }
  return arguments;
}

TEST(WindowsReadme, ExamplesAreCommandsTheProgramTakes) {
  std::istringstream readme(windows_readme());
  int examples = 0;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("  torvane-cli.exe ", 0) != 0) continue;
    SCOPED_TRACE(line);
    ++examples;
    const ParsedOptions parsed = parse_options(example_arguments(line), course::BuildSettings{});
    EXPECT_TRUE(parsed.options.has_value()) << parsed.error;
  }
  EXPECT_GT(examples, 0);
}

}  // namespace
}  // namespace torvane::cli
