// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

// The program's side of the terminal: its arguments and its standard streams, all UTF-8 inside
// the program whatever the system's code page.
namespace torvane::cli {

// The arguments after the program's name, as UTF-8. Windows gives them from the Unicode
// command line, so a name or an address in Chinese arrives whole under any code page.
std::vector<std::string> program_arguments(int argc, char** argv);

enum class StandardStream { output, error };

struct TerminalOutput {
  std::unique_ptr<std::streambuf> buffer;  // takes UTF-8
  std::function<int()> error_number;       // errno of the first write that failed, else 0
};

// A stream buffer for stdout or stderr. To a Windows console it writes Unicode, so Chinese
// shows whatever the console's code page; to a file or a pipe it writes the UTF-8 bytes
// unchanged, with LF line ends on every system.
TerminalOutput terminal_output(StandardStream stream);

// True when the stream is shown on a terminal (a console window on Windows).
bool is_terminal(StandardStream stream);

// True when the stream is a terminal on which escape sequences move the cursor and clear lines,
// so progress can be redrawn in place; a Windows console is switched to understand them. False
// for a file or a pipe, and for a console that cannot be switched.
bool enable_cursor_control(StandardStream stream);

}  // namespace torvane::cli
