// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "tests/download/file_lock_probe.h"
#include "tests/support/run_program.h"

// Starts the lock probe as another process, through the emulator where the tests run in one.
// TORVANE_FILE_LOCK_PROBE is the probe's path; TORVANE_PROBE_LAUNCHER the emulator's command
// line, its words separated by '|', or empty.
namespace torvane::download::probe {

inline testing::ProgramRun run(const std::vector<std::string>& args) {
  std::vector<std::string> command;
  const std::string launcher = TORVANE_PROBE_LAUNCHER;
  for (std::size_t start = 0; start < launcher.size();) {
    std::size_t end = launcher.find('|', start);
    if (end == std::string::npos) end = launcher.size();
    command.push_back(launcher.substr(start, end - start));
    start = end + 1;
  }
  command.push_back(TORVANE_FILE_LOCK_PROBE);
  command.insert(command.end(), args.begin(), args.end());
  const std::string program = command.front();
  command.erase(command.begin());
  return testing::run_program(program, command, true);
}

// How the probe's lock attempt on `utf8_path` went, as its exit code.
inline int try_lock_elsewhere(const std::string& utf8_path) {
  return run({"try", to_hex(utf8_path)}).exit_code;
}

}  // namespace torvane::download::probe
