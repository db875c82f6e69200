// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace torvane::win32 {

// True for an address that starts with "http://" or "https://" (any letter case) and has
// something after it: the only addresses handed to the desktop's browser. Anything else (a
// file, a program, another scheme) could start a program on the user's machine.
bool is_web_address(std::string_view address);

}  // namespace torvane::win32
