// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <functional>
#include <thread>

#include "app/list_commands.h"
#include "app/shell_state.h"
#include "app/win32/main_window.h"
#include "app/win32/window_view.h"
#include "course/build_settings.h"
#include "course/parse_command.h"

namespace torvane::win32 {

// The running Win32 program: the main window, its view for the core, the parse workers, the
// list commands, the About window and the start-up check, wired together. Made on the thread
// that then runs the window's messages.
class WindowShell {
 public:
  // Pops a menu up at a point on the screen; gives the picked item's index or -1.
  using MenuTracker = std::function<int(POINT at)>;

  WindowShell(HINSTANCE instance, app::ShellState state, course::BuildSettings settings);
  // For tests: stops serving workers, lets those already waiting finish while the window's
  // messages still run, and joins them. The program itself never gets here; it ends at once.
  ~WindowShell();
  WindowShell(const WindowShell&) = delete;
  WindowShell& operator=(const WindowShell&) = delete;

  // Shows the window, then starts the start-up check on a thread of its own.
  void start();

  MainWindow& window() { return window_; }
  WindowView& view() { return view_; }
  course::ParseWorkers& parse_workers() { return parse_workers_; }
  // Runs the window's messages until the start-up check has returned.
  void wait_for_startup_check();
  // Runs the window's messages until every parse worker has ended.
  void wait_for_parse_workers();
  // Tests replace the real popup, which would wait for a user.
  void set_menu_tracker(MenuTracker tracker) { menu_tracker_ = std::move(tracker); }

  void parse_command();
  void show_list_menu(POINT pointer);
  void open_about_window();

 private:
  void wait_in_window(const std::function<void()>& blocking_wait);

  app::ShellState state_;
  course::BuildSettings settings_;
  MainWindow window_;
  WindowView view_;
  course::ParseWorkers parse_workers_;
  app::ListCommands list_commands_;
  MenuTracker menu_tracker_;
  std::thread startup_thread_;
};

}  // namespace torvane::win32
