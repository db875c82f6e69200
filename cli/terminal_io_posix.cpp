// SPDX-License-Identifier: MIT
#include <unistd.h>

#include "cli/descriptor_output.h"
#include "cli/terminal_io.h"

namespace torvane::cli {

namespace {

int descriptor(StandardStream stream) {
  return stream == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
  // Skips argv[0] when there is one; for example, argc 3 gives two arguments, and argc 0 gives
  // none.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

TerminalOutput terminal_output(StandardStream stream) {
  // The returned unique_ptr owns the buffer, and the lambda holds only a raw pointer to it, so
  // error_number must not be asked after the buffer is gone.
  auto output = std::make_unique<DescriptorOutput>(descriptor(stream));
  DescriptorOutput* const writer = output.get();
  return {std::move(output), [writer] { return writer->error_number(); }};
}

bool is_terminal(StandardStream stream) { return isatty(descriptor(stream)) == 1; }

// Every POSIX terminal is taken to understand the escape sequences already, so nothing is
// switched.
bool enable_cursor_control(StandardStream stream) { return is_terminal(stream); }

}  // namespace torvane::cli
