// SPDX-License-Identifier: MIT
#pragma once

namespace torvane::test {

// True when the tests run under Wine rather than on Windows or Linux. Wine is not Windows:
// where it behaves otherwise, a test skips that case and names the difference.
bool running_under_wine();

}  // namespace torvane::test
