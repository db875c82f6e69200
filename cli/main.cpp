// SPDX-License-Identifier: MIT
#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "cli/terminal_io.h"

int main(int argc, char** argv) {
  using torvane::cli::StandardStream;
  const std::vector<std::string> args = torvane::cli::program_arguments(argc, argv);
  const torvane::cli::TerminalOutput output = terminal_output(StandardStream::output);
  const torvane::cli::TerminalOutput errors = terminal_output(StandardStream::error);
  // The streams write through buffers owned by `output` and `errors`. Those are declared first and
  // so destroyed after the streams.
  std::ostream out(output.buffer.get());
  std::ostream err(errors.buffer.get());
  err.setf(std::ios::unitbuf);  // messages and progress show at once, as std::cerr's do
  torvane::cli::CliContext context{torvane::course::default_build_settings(),
                                   is_terminal(StandardStream::error), output.error_number};
  context.input = &std::cin;
  // Cursor control is not switched on here; run_cli calls this when it wants redrawn output and
  // learns whether it worked.
  context.output_redraws = [] { return enable_cursor_control(StandardStream::output); };
  context.catch_interrupt = true;
  context.environment = [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    // An unset variable gives nothing, which keeps it apart from a variable set to the empty
    // string.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  return torvane::cli::run_cli(args, out, err, context);
}
