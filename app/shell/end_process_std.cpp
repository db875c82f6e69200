// SPDX-License-Identifier: MIT
// Ending the process with the C library's _Exit, where nothing better is at hand.
#include "app/shell/end_process.h"

#include <cstdio>
#include <cstdlib>

namespace torvane::app {

void end_process_now(int exit_code) {
  std::fflush(nullptr);
  std::_Exit(exit_code);
}

}  // namespace torvane::app
