// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "app/shell/list_menu_items.h"
#include "app/shell/result_list.h"
#include "course/main_view.h"

namespace torvane::app {

// The result list's right-click commands, on the window's thread. Each walks the rows inside
// one window update, so a worker's list change lands before or after it, never in between.
class ListCommands {
 public:
  using Clipboard = std::function<void(const text::Text&)>;

  ListCommands(course::MainView& view, ResultList& list, bool& check_all_next, Clipboard clipboard);

  void run(const ListMenuItem& item);

  // The cell of the current row (empty without one) to the clipboard.
  void copy_current(int column);
  // "\r\n" and the cell of every checked row, in row order, to the clipboard, then a hint.
  void export_checked(int column);
  // Checks every row, or unchecks every row, in turn.
  void toggle_all();

 private:
  course::MainView& view_;
  ResultList& list_;
  bool& check_all_next_;
  Clipboard clipboard_;
};

}  // namespace torvane::app
