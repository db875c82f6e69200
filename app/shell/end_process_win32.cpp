// SPDX-License-Identifier: MIT
// Ending the process on Windows: TerminateProcess, which runs no DLL's detach code as ExitProcess
// would, so a worker stopped while it held a lock inside a system library cannot hang the end.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "app/shell/end_process.h"

namespace torvane::app {

void end_process_now(int exit_code) {
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_code));
  // Not reached: a process may always end itself.
  std::_Exit(exit_code);
}

}  // namespace torvane::app
