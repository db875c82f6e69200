// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// Starts a built program as a child process, as a user's shell would, without a shell between.
namespace torvane::testing {

struct ProgramRun {
  int exit_code = -1;  // -1 when the program could not start or did not exit normally
  std::string output;
};

// Runs `program` with `args` (UTF-8) and waits for it to end. `output` holds the bytes it wrote
// to stdout, followed in time by those to stderr when `with_stderr`; otherwise stderr goes
// nowhere.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       bool with_stderr);

}  // namespace torvane::testing
