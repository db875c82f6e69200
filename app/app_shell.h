// SPDX-License-Identifier: MIT
#pragma once

#include <thread>

#include "app/list_commands.h"
#include "app/main_window.h"
#include "app/shell_state.h"
#include "app/window_thread.h"
#include "app/window_view.h"
#include "course/build_settings.h"
#include "course/parse_command.h"

namespace torvane::app {

// The running program: the main window, its view for the core, the parse workers, the list
// commands, the About window and the start-up check, wired together.
class AppShell {
 public:
  AppShell(ShellState state, course::BuildSettings settings);
  // For tests: releases every thread waiting on the window, then joins the start-up check and
  // the parse workers. The program itself never gets here; it ends at once instead.
  ~AppShell();
  AppShell(const AppShell&) = delete;
  AppShell& operator=(const AppShell&) = delete;

  // Shows the window, then starts the start-up check on a thread of its own.
  void start();

  MainWindow& window() { return window_; }
  WindowView& view() { return view_; }
  course::ParseWorkers& parse_workers() { return parse_workers_; }
  // Blocks until the start-up check has returned (tests).
  void wait_for_startup_check();

  void parse_command();
  void show_list_menu(const QPoint& global_position);
  void open_about_window();

 private:
  ShellState state_;
  course::BuildSettings settings_;
  MainWindow window_;
  WindowThread window_thread_;
  WindowView view_;
  course::ParseWorkers parse_workers_;
  ListCommands list_commands_;
  std::thread startup_thread_;
};

}  // namespace torvane::app
