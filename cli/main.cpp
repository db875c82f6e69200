// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/descriptor_output.h"
#include "cli/run_cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  torvane::cli::DescriptorOutput output(STDOUT_FILENO);
  std::ostream out(&output);
  torvane::cli::CliContext context{torvane::course::default_build_settings(),
                                   isatty(STDERR_FILENO) == 1,
                                   [&output] { return output.error_number(); }};
  context.input = &std::cin;
  context.environment = [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  return torvane::cli::run_cli(args, out, std::cerr, context);
}
