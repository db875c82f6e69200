// SPDX-License-Identifier: MIT
#pragma once

#include "app/qt/account_buttons.h"
#include "app/qt/account_page_view.h"
#include "app/qt/download_page_view.h"
#include "app/qt/folder_buttons.h"
#include "app/qt/main_window.h"
#include "app/qt/window_thread.h"
#include "app/qt/window_view.h"
#include "app/shell/program_shell.h"
#include "app/shell/shell_state.h"
#include "app/shell/sign_in.h"
#include "course/build_settings.h"

namespace torvane::app {

// The running Qt program: the main window and its views for the core and the downloads, wired
// to the shell that both windows share, with the Qt clipboard, the About window, the
// download page's remembered choices and folder buttons and the account page's buttons.
class AppShell {
 public:
  // The sign-in is kept in and read from `places`.
  AppShell(ShellState state, course::BuildSettings settings,
           SignInPlaces places = default_sign_in_places());
  // For tests: releases every thread waiting on the window, then joins the start-up check and
  // the parse workers. The program itself never gets here; it ends at once instead.
  ~AppShell();
  AppShell(const AppShell&) = delete;
  AppShell& operator=(const AppShell&) = delete;

  // Shows the window, then starts the start-up check on a thread of its own.
  void start();

  MainWindow& window() { return window_; }
  WindowView& view() { return view_; }
  DownloadPageView& download_view() { return download_view_; }
  AccountPageView& account_view() { return account_view_; }
  WindowDownloads& downloads() { return shell_.downloads(); }
  FolderButtons& folder_buttons() { return folder_buttons_; }
  SignIn& sign_in() { return shell_.sign_in(); }
  AccountButtons& account_buttons() { return account_buttons_; }
  ParseWorkers& parse_workers() { return shell_.parse_workers(); }
  // Blocks until the start-up check has returned (tests).
  void wait_for_startup_check() { shell_.wait_for_startup_check(); }

  void parse_command();
  void show_list_menu(const QPoint& global_position);
  void open_about_window();

 private:
  MainWindow window_;
  WindowThread window_thread_;
  WindowView view_;
  DownloadPageView download_view_;
  AccountPageView account_view_;
  ProgramShell shell_;
  FolderButtons folder_buttons_;
  AccountButtons account_buttons_;
};

}  // namespace torvane::app
