// SPDX-License-Identifier: MIT
#include <windows.h>

#include "tests/support/wine_probe.h"

namespace torvane::test {

bool running_under_wine() {
  // Wine's ntdll exports its version; Windows' does not.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace torvane::test
