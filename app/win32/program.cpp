// SPDX-License-Identifier: MIT
#include "app/win32/program.h"

#include <commctrl.h>

#include <cstdio>

#include "app/win32/message_loop.h"

namespace torvane::win32 {
namespace {

[[noreturn]] void end_at_once(UINT exit_code) {
  std::fflush(nullptr);
  // Workers may still wait on the network or on the window; nothing of theirs is waited for.
  TerminateProcess(GetCurrentProcess(), exit_code);
  ExitProcess(exit_code);
}

}  // namespace

void run_program(HINSTANCE instance, app::ShellState state, course::BuildSettings settings,
                 const std::function<void(WindowShell&)>& after_start, app::SignInPlaces places) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES |
                                                     ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  install_pending_events_hook();

  // Never destroyed: the process ends while workers may still use it.
  auto* shell = new WindowShell(instance, state, std::move(settings),
                                DownloadChoices::user_settings_file(), std::move(places));
  // Without its window the program could never be closed: it ends instead of staying hidden.
  if (shell->window().hwnd() == nullptr) end_at_once(1);
  MainWindowCommands commands = shell->window().commands();
  commands.closed = [] { end_at_once(0); };
  shell->window().set_commands(std::move(commands));
  shell->start();
  if (after_start) after_start(*shell);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab and the arrow keys move between the window's controls as in a dialog.
    if (IsDialogMessageW(shell->window().hwnd(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  end_at_once(0);
}

}  // namespace torvane::win32
