// SPDX-License-Identifier: MIT
#include <windows.h>

#include "tools/stop_request.h"

namespace torvane::tools {

namespace {

// Set by the console's control handler, which Windows runs on a thread of its own.
HANDLE stop_event() {
  static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

BOOL WINAPI on_console_control(DWORD) {
  ::SetEvent(stop_event());
  // Returning TRUE keeps the process alive until `wait` returns and main ends it; on a closing
  // console Windows ends it soon anyway.
  return TRUE;
}

}  // namespace

StopRequest::StopRequest() {
  stop_event();
  ::SetConsoleCtrlHandler(on_console_control, TRUE);
}

void StopRequest::wait() { ::WaitForSingleObject(stop_event(), INFINITE); }

}  // namespace torvane::tools
