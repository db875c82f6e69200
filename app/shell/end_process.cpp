// SPDX-License-Identifier: MIT
#include "app/shell/end_process.h"

#include <cstdio>
#include <cstdlib>

namespace torvane::app {

// _Exit need not flush open C streams, so buffered output is written first.
void end_process_now(int exit_code) {
  std::fflush(nullptr);
  std::_Exit(exit_code);
}

}  // namespace torvane::app
