// SPDX-License-Identifier: MIT
#include <windows.h>

#include "cli/interrupt_flag.h"

namespace torvane::cli {

namespace {

// Windows runs the console's control handler on a thread of its own; it reaches the flag
// through this.
std::atomic<std::atomic<bool>*> interrupt_target{nullptr};

BOOL WINAPI on_console_control(DWORD control) {
  if (control != CTRL_C_EVENT && control != CTRL_BREAK_EVENT) return FALSE;
  std::atomic<bool>* const flag = interrupt_target.load();
  // Handled once: the second press goes on to the default handler, which ends the program.
  if (flag == nullptr || flag->exchange(true)) return FALSE;
  return TRUE;
}

}  // namespace

InterruptFlag::InterruptFlag(std::atomic<bool>& flag) {
  interrupt_target.store(&flag);
  ::SetConsoleCtrlHandler(on_console_control, TRUE);
}

InterruptFlag::~InterruptFlag() {
  ::SetConsoleCtrlHandler(on_console_control, FALSE);
  interrupt_target.store(nullptr);
}

}  // namespace torvane::cli
