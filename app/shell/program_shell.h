// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>
#include <thread>

#include "app/shell/account_view.h"
#include "app/shell/download_view.h"
#include "app/shell/list_commands.h"
#include "app/shell/parse_workers.h"
#include "app/shell/result_list.h"
#include "app/shell/shell_state.h"
#include "app/shell/sign_in.h"
#include "app/shell/window_downloads.h"
#include "course/build_settings.h"
#include "course/main_view.h"

namespace torvane::app {

// What both windows do alike once their widgets stand: the start-up check on a thread of its
// own, the parse command with its workers, and the right-click menu's commands. A window calls
// these from its own thread and reaches the core through its `MainView` and `ResultList`.
class ProgramShell {
 public:
  ProgramShell(course::MainView& view, ResultList& list, DownloadView& download_page,
               AccountView& account_page, ShellState state, course::BuildSettings settings,
               ListCommands::Clipboard clipboard, SignInPlaces places = default_sign_in_places());
  // For tests: joins the start-up check and waits for the parse workers; the window must have
  // released every thread waiting on it first. The program itself never gets here.
  ~ProgramShell();
  ProgramShell(const ProgramShell&) = delete;
  ProgramShell& operator=(const ProgramShell&) = delete;

  // Once the window is shown: starts the start-up check, arms "全选/反选" to check all and
  // shows the stored sign-in on the account page.
  void start();
  // The parse button: a course ID in the address starts a worker and becomes `course_id`.
  void parse_command(std::string_view address);
  // Whether a right click may open the list menu: only while a row is current.
  bool list_menu_may_open();
  // The command of the list menu's item at this place of list_menu_items().
  void run_list_command(std::size_t item);

  ParseWorkers& parse_workers() { return parse_workers_; }
  // The download page's commands: "下载选中" is also the list menu's last item.
  WindowDownloads& downloads() { return downloads_; }
  // The account page's commands.
  SignIn& sign_in() { return sign_in_; }
  // Blocks until the start-up check has returned (tests).
  void wait_for_startup_check();

  // Where a list menu opens, relative to the pointer.
  static constexpr int kListMenuOffset = 3;

 private:
  course::MainView& view_;
  ResultList& list_;
  ShellState state_;
  course::BuildSettings settings_;
  SignIn sign_in_;
  HintTurns hint_turns_;
  ParseWorkers parse_workers_;
  ListCommands list_commands_;
  WindowDownloads downloads_;
  std::thread startup_thread_;
};

}  // namespace torvane::app
