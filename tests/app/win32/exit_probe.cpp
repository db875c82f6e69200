// SPDX-License-Identifier: MIT
// The Win32 program with its two addresses from the command line. It pastes the page address
// once the start-up check is done and presses the parse button; as soon as the window shows
// that the start-up check (no page address given) or the parse is under way, it waits a moment,
// prints "closing" and closes the main window, as a user would.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/shell/program_globals.h"
#include "app/win32/controls.h"
#include "app/win32/program.h"
#include "app/win32/wide_text.h"

namespace {

torvane::win32::WindowShell* shell = nullptr;
std::wstring page;

void CALLBACK close_window(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  std::printf("closing\n");
  std::fflush(stdout);
  PostMessageW(shell->window().hwnd(), WM_CLOSE, 0, 0);
}

void CALLBACK watch(HWND, UINT, UINT_PTR timer, DWORD) {
  torvane::win32::MainWindow& window = shell->window();
  if (!page.empty() && IsWindowEnabled(window.address_box()) &&
      torvane::win32::window_text(window.address_box()).empty()) {
    SetWindowTextW(window.address_box(), page.c_str());
    SendMessageW(window.hwnd(), WM_COMMAND,
                 MAKEWPARAM(torvane::win32::MainWindow::kParseButtonId, BN_CLICKED), 0);
  }
  const int part = page.empty() ? 1 : 0;
  const std::wstring waiting =
      torvane::win32::wide_from_utf8(page.empty() ? "检查更新中" : "正在解析");
  if (window.status_bar().text(part).find(waiting) != std::wstring::npos) {
    KillTimer(nullptr, timer);
    // Leave the request time to reach the server, then close as a user would.
    SetTimer(nullptr, 0, 300, &close_window);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ANNOUNCEMENT_URL PLATFORM_HOST [PAGE_ADDRESS]\n", argv[0]);
    return 2;
  }
  if (argc > 3) page = torvane::win32::wide_from_utf8(argv[3]);
  torvane::win32::run_program(GetModuleHandleW(nullptr), torvane::app::program_globals(),
                              {argv[1], argv[2]}, [](torvane::win32::WindowShell& started) {
                                shell = &started;
                                SetTimer(nullptr, 0, 5, &watch);
                              });
}
