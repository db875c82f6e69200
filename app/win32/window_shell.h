// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/shell/program_shell.h"
#include "app/shell/shell_state.h"
#include "app/shell/sign_in.h"
#include "app/win32/account_page_view.h"
#include "app/win32/download_choices.h"
#include "app/win32/download_page_view.h"
#include "app/win32/folder_buttons.h"
#include "app/win32/main_window.h"
#include "app/win32/window_view.h"
#include "course/build_settings.h"

namespace torvane::win32 {

// The running Win32 program: the main window and its view wired to the shared program shell
// (start-up check, parse command, list commands) and to the About window. Made on the thread
// that then runs the window's messages.
class WindowShell {
 public:
  // Pops a menu up with its top-left corner at a point on the screen; gives the picked item's
  // index in list_menu_items(), or -1.
  using MenuTracker = std::function<int(POINT at)>;
  // Asks for the cookies.txt file "导入 cookies.txt" reads; empty when none was chosen.
  using CookieFileChooser = std::function<std::wstring(HWND owner)>;

  // The download page's folder and quality are kept in `settings_file` (see DownloadChoices);
  // the sign-in and the Firefox profiles are looked for in `places`.
  WindowShell(HINSTANCE instance, app::ShellState state, course::BuildSettings settings,
              std::wstring settings_file = DownloadChoices::user_settings_file(),
              app::SignInPlaces places = app::default_sign_in_places());
  // For tests: stops serving new calls from workers, lets those already waiting finish while the
  // window's messages still run, and joins every thread. The program itself never gets here.
  ~WindowShell();
  WindowShell(const WindowShell&) = delete;
  WindowShell& operator=(const WindowShell&) = delete;

  // Shows the window, then starts the start-up check on a thread of its own.
  void start();

  MainWindow& window() { return window_; }
  WindowView& view() { return view_; }
  app::ProgramShell& program() { return program_; }
  DownloadPageView& download_view() { return download_view_; }
  AccountPageView& account_view() { return account_view_; }
  FolderButtons& folder_buttons() { return folder_buttons_; }
  // Run the window's messages until the start-up check has returned, or every parse worker
  // has ended.
  void wait_for_startup_check();
  void wait_for_parse_workers();
  // Runs the window's messages until every download asked for so far has ended, and the
  // updates they posted have reached the page.
  void wait_for_downloads();
  // Tests replace the real popup, which would wait for a user.
  void set_menu_tracker(MenuTracker tracker) { menu_tracker_ = std::move(tracker); }
  // Tests replace the real file dialog, which would wait for a user.
  void set_cookie_file_chooser(CookieFileChooser chooser) {
    cookie_file_chooser_ = std::move(chooser);
  }

  void parse_command();
  void show_list_menu(POINT pointer);
  void open_about_window();
  // The account page's buttons other than "退出登录".
  void sign_in_from_firefox();
  void import_cookies();
  void sign_in_by_paste();

 private:
  void wait_in_window(const std::function<void()>& blocking_wait);

  MainWindow window_;
  WindowView view_;
  DownloadPageView download_view_;
  AccountPageView account_view_;
  app::ProgramShell program_;
  DownloadChoices choices_;
  FolderButtons folder_buttons_;
  MenuTracker menu_tracker_;
  CookieFileChooser cookie_file_chooser_;
};

}  // namespace torvane::win32
