// SPDX-License-Identifier: MIT
#include "tests/support/wine_probe.h"

namespace torvane::test {

bool running_under_wine() { return false; }

}  // namespace torvane::test
