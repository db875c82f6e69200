// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <iostream>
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
  return torvane::cli::run_cli(args, out, std::cerr, context);
}
