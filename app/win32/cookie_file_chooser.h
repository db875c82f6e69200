// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <string>

namespace torvane::win32 {

// Asks the user for a cookies.txt file to import, with the system's open dialog; the chosen
// file's full path, or empty when the user cancels.
std::wstring choose_cookie_file(HWND owner);

}  // namespace torvane::win32
