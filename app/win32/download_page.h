// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <functional>

#include "app/shell/window_texts.h"
#include "app/win32/report_list.h"

namespace torvane::win32 {

// The download page's controls: the folder box with its chooser button, the quality choice,
// the stop and open-folder buttons and the task list (no check boxes; its progress column is
// drawn as a bar). Like the result list they are the main window's children over the tab
// control, so their notifications reach its window procedure, and they show only while their
// page is the current one.
struct DownloadPage {
  static constexpr int kPageIndex = 1;  // second, after the result list's page

  // Makes one child control of the main window at a place in the tab control.
  using MakeChild =
      std::function<HWND(DWORD ex_style, const wchar_t* window_class, const char* text_utf8,
                         DWORD style, app::window_texts::Box box_on_page, int id)>;
  struct Ids {
    int folder_label;
    int folder_box;
    int browse_button;
    int quality_label;
    int quality_choice;
    int stop_button;
    int open_folder_button;
    int task_list;
  };

  // Builds the controls hidden, the quality choice filled but with nothing chosen yet, and
  // attaches the task list to `tasks`.
  static DownloadPage build(const MakeChild& make_child, const Ids& ids, ReportList& tasks);
  // Shows or hides every control of the page.
  void show(bool shown) const;

  HWND folder_label = nullptr;
  HWND folder_box = nullptr;
  HWND browse_button = nullptr;
  HWND quality_label = nullptr;
  HWND quality_choice = nullptr;
  HWND stop_button = nullptr;
  HWND open_folder_button = nullptr;
  HWND task_list = nullptr;
};

}  // namespace torvane::win32
