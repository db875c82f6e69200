// SPDX-License-Identifier: MIT
// The Win32 program with its two addresses from the command line. It pastes the page address
// once the start-up check is done and presses the parse button; as soon as the window shows
// that the start-up check (no page address given) or the parse is under way, it waits a moment,
// prints "closing" and closes the main window, as a user would. Given a download folder too, it
// lets the parse finish, downloads the first lesson there through "下载选中", and closes the
// window once the file is on its way.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/shell/list_menu_items.h"
#include "app/shell/program_globals.h"
#include "app/win32/controls.h"
#include "app/win32/program.h"
#include "app/win32/wide_text.h"

namespace {

torvane::win32::WindowShell* shell = nullptr;
std::wstring page;
std::wstring download_folder;

bool hint_contains(int part, const char* utf8) {
  return shell->window().status_bar().text(part).find(torvane::win32::wide_from_utf8(utf8)) !=
         std::wstring::npos;
}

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
  if (!download_folder.empty()) return;
  if (page.empty() ? hint_contains(1, "检查更新中") : hint_contains(0, "正在解析")) {
    KillTimer(nullptr, timer);
    // Leave the request time to reach the server, then close as a user would.
    SetTimer(nullptr, 0, 300, &close_window);
  }
}

// With a download folder: once the parse has finished, the first lesson's download starts;
// once it is under way, the window closes.
void CALLBACK watch_download(HWND, UINT, UINT_PTR timer, DWORD) {
  torvane::win32::MainWindow& window = shell->window();
  constexpr int kStateColumn = 5;
  if (window.task_list().row_count() == 0) {
    if (!hint_contains(0, "全部解析完成")) return;
    window.result_list().select_row(0);
    SetWindowTextW(window.download_page().folder_box, download_folder.c_str());
    shell->program().run_list_command(torvane::app::list_menu_items().size() - 1);
    return;
  }
  if (window.task_list().cell(0, kStateColumn) == torvane::win32::wide_from_utf8("下载中") &&
      !window.task_list().cell(0, torvane::app::window_texts::kTaskProgressColumn).empty()) {
    KillTimer(nullptr, timer);
    SetTimer(nullptr, 0, 300, &close_window);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ANNOUNCEMENT_URL PLATFORM_HOST [PAGE_ADDRESS [FOLDER]]\n",
                 argv[0]);
    return 2;
  }
  if (argc > 3) page = torvane::win32::wide_from_utf8(argv[3]);
  if (argc > 4) download_folder = torvane::win32::wide_from_utf8(argv[4]);
  torvane::win32::run_program(
      GetModuleHandleW(nullptr), torvane::app::program_globals(), {argv[1], argv[2]},
      [](torvane::win32::WindowShell& started) {
        shell = &started;
        SetTimer(nullptr, 0, 5, &watch);
        if (!download_folder.empty()) {
          SetTimer(nullptr, 0, 5, &watch_download);
        }
      },
      // No stored sign-in is read or sent.
      torvane::app::SignInPlaces{});
}
