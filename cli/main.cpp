// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/run_cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const torvane::cli::CliContext context{torvane::course::default_build_settings(),
                                         isatty(STDERR_FILENO) == 1};
  return torvane::cli::run_cli(args, std::cout, std::cerr, context);
}
