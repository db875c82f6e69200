// SPDX-License-Identifier: MIT
#include "tools/byte_streams.h"

namespace torvane::tools {

// POSIX streams pass bytes through already.
void use_byte_streams() {}

}  // namespace torvane::tools
