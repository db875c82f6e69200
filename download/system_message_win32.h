// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// What Windows says about one of its error codes, in UTF-8. Windows only.
namespace torvane::download {

// The system's message for `error` (a GetLastError() value) without its closing full stop, or
// "system error <n>" when it has none.
std::string system_message(unsigned long error);

}  // namespace torvane::download
