// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <utility>

#include "app/shell/window_texts.h"
#include "app/win32/account_page.h"
#include "app/win32/controls.h"
#include "app/win32/download_page.h"
#include "app/win32/handles.h"
#include "app/win32/report_list.h"
#include "app/win32/task_progress_cell.h"

namespace torvane::win32 {

// What the main window's events set off; the shell fills these in. Each runs on the window's
// thread, and none may throw.
struct MainWindowCommands {
  std::function<void()> parse;                       // 按钮_解析 clicked
  std::function<void(POINT)> list_menu;              // right click in the list, pointer on screen
  std::function<void(std::size_t index)> list_item;  // an item of list_menu_items() picked
  std::function<void()> about;                       // "关于(&A)" picked
  std::function<void()> closed;                      // the window has been destroyed
  // The download page's controls.
  std::function<void()> browse;           // "浏览..." clicked
  std::function<void()> stop;             // "停止" clicked
  std::function<void()> open_folder;      // "打开文件夹" clicked
  std::function<void()> folder_changed;   // the folder box's text changed, by the user or not
  std::function<void()> quality_changed;  // the user chose a quality
  // The account page's buttons.
  std::function<void()> sign_out;         // "退出登录" clicked
  std::function<void()> firefox_sign_in;  // "从 Firefox 读取" clicked
  std::function<void()> import_cookies;   // "导入 cookies.txt" clicked
  std::function<void()> paste_sign_in;    // "登录" clicked
};

// The main window with its controls and menus in their starting state, hidden until shown. One
// window procedure handles every message; it does nothing by itself beyond the commands above.
class MainWindow {
 public:
  // Control IDs, so tests and notifications find the controls.
  static constexpr int kLabelId = 100;
  static constexpr int kAddressBoxId = 101;
  static constexpr int kParseButtonId = 102;
  static constexpr int kTabId = 103;
  static constexpr int kListId = 104;
  static constexpr int kStatusBarId = 105;
  static constexpr DownloadPage::Ids kDownloadPageIds{
      .folder_label = 106,
      .folder_box = 107,
      .browse_button = 108,
      .quality_label = 109,
      .quality_choice = 110,
      .stop_button = 111,
      .open_folder_button = 112,
      .task_list = 113,
  };
  static constexpr AccountPage::Ids kAccountPageIds{
      .state_label = 114,
      .state = 115,
      .sign_out_button = 116,
      .firefox_label = 117,
      .firefox_choice = 118,
      .firefox_button = 119,
      .import_button = 120,
      .paste_label = 121,
      .paste_box = 122,
      .paste_sign_in_button = 123,
      .message = 124,
      .chrome_edge_note = 125,
  };
  // Menu command IDs: "关于(&A)", and the right-click items from kFirstListItem in table order.
  static constexpr UINT kAboutCommand = 200;
  static constexpr UINT kFirstListItem = 300;
  // Carries a `const std::function<void()>*` in lParam to run on the window's thread.
  static constexpr UINT kRunMessage = WM_APP + 1;
  // Carries nothing: the window runs its posted-updates hook, if one is set when it arrives.
  static constexpr UINT kRunPostedMessage = WM_APP + 2;

  explicit MainWindow(HINSTANCE instance);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void set_commands(MainWindowCommands commands) { commands_ = std::move(commands); }
  const MainWindowCommands& commands() const { return commands_; }
  // Called on the window's thread as its handle goes, whoever destroys it; empty to stop.
  void set_destroyed_hook(std::function<void()> hook) { destroyed_hook_ = std::move(hook); }
  // Called on the window's thread for each kRunPostedMessage; empty to stop. Whoever posts that
  // message owns no part of it, so it can go while the message still waits.
  void set_run_posted_hook(std::function<void()> hook) { run_posted_hook_ = std::move(hook); }
  // Shows the window in the centre of the screen.
  void show_centred();

  HWND hwnd() const { return window_; }
  HWND address_box() const { return address_box_; }
  HWND parse_button() const { return parse_button_; }
  HWND tab() const { return tab_; }
  ReportList& result_list() { return list_; }
  const ReportList& result_list() const { return list_; }
  StatusBar status_bar() const { return StatusBar(status_bar_); }
  HMENU list_menu() const { return list_menu_.get(); }
  const DownloadPage& download_page() const { return download_page_; }
  ReportList& task_list() { return tasks_; }
  const ReportList& task_list() const { return tasks_; }
  const AccountPage& account_page() const { return account_page_; }

  // Makes a page of the tab control the current one and shows its controls alone; the tab's
  // own clicks come here too.
  void show_page(int index);

  // Pops the right-click menu up with its top-left corner at `at` (screen) and returns the
  // picked item's index in list_menu_items(), or -1 when the menu was dismissed.
  int track_list_menu(POINT at);

 private:
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  void on_command(WORD id, WORD code);
  // The download page's buttons, folder box and quality choice; false for any other control.
  bool on_download_page_command(WORD id, WORD code);
  // The account page's buttons; false for any other control.
  bool on_account_page_command(WORD id, WORD code);
  LRESULT on_notify(NMHDR& header);

  void create_controls();
  void create_result_list();
  void create_download_page();
  void create_account_page();
  // Places a control given in tab control coordinates in the window's client area.
  HWND child_on_page(DWORD ex_style, const wchar_t* window_class, const char* text_utf8,
                     DWORD style, app::window_texts::Box on_page, int id);
  void create_status_bar();
  void create_menus();
  HWND child(DWORD ex_style, const wchar_t* window_class, const char* text_utf8, DWORD style,
             app::window_texts::Box box, int id);

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HWND address_box_ = nullptr;
  HWND parse_button_ = nullptr;
  HWND tab_ = nullptr;
  HWND status_bar_ = nullptr;
  // The rows the list control shows; they outlive the control, which goes with the window in
  // the destructor's body.
  ReportList list_;
  ReportList tasks_;
  TaskProgressCell progress_cell_{tasks_, app::window_texts::kTaskProgressColumn};
  DownloadPage download_page_;
  AccountPage account_page_;
  UniqueMenu list_menu_;  // never attached to the bar, so nothing else destroys it
  MainWindowCommands commands_;
  std::function<void()> destroyed_hook_;
  std::function<void()> run_posted_hook_;
};

}  // namespace torvane::win32
