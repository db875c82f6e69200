// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "tools/byte_streams.h"

namespace torvane::tools {

// Sets binary mode on each stream's descriptor; the previous modes that _setmode returns are
// discarded.
void use_byte_streams() {
  ::_setmode(_fileno(stdout), _O_BINARY);
  ::_setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace torvane::tools
