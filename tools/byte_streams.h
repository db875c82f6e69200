// SPDX-License-Identifier: MIT
#pragma once

namespace torvane::tools {

// Makes stdout and stderr pass bytes through unchanged, so a program's output ends its lines
// with LF on every system (Windows' C runtime would write CR LF for each "\n").
void use_byte_streams();

}  // namespace torvane::tools
