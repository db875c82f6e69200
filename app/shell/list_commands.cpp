// SPDX-License-Identifier: MIT
#include "app/shell/list_commands.h"

#include <string_view>
#include <utility>

namespace torvane::app {
namespace {
constexpr std::string_view kAddressesCopied =
    "\xCF\xC2\xD4\xD8\xB5\xD8\xD6\xB7\xD2\xD1\xB8\xB4\xD6\xC6";  // 下载地址已复制
}

ListCommands::ListCommands(course::MainView& view, ResultList& list, bool& check_all_next,
                           Clipboard clipboard)
    : view_(view), list_(list), check_all_next_(check_all_next), clipboard_(std::move(clipboard)) {}

void ListCommands::run(const ListMenuItem& item) {
  switch (item.command) {
    case ListCommand::copy_current:
      copy_current(item.column);
      break;
    case ListCommand::export_checked:
      export_checked(item.column);
      break;
    case ListCommand::toggle_all:
      toggle_all();
      break;
    case ListCommand::download_selected:
      break;  // the download page's command, which the program shell runs
  }
}

void ListCommands::copy_current(int column) {
  text::Text cell;
  // The cell is read inside the window update, and the clipboard is written after it, outside.
  view_.run_in_window([&] { cell = list_.cell(list_.current_row(), column); });
  clipboard_(cell);
}

void ListCommands::export_checked(int column) {
  text::Text lines;
  view_.run_in_window([&] {
    const int rows = list_.row_count();
    for (int row = 0; row < rows; ++row) {
      // Only rows whose check state is exactly 1 are taken.
      if (list_.check_state(row) != 1) continue;
      // The break goes before each cell, so the text starts with a line break and has none at the
      // end.
      lines += "\r\n";
      lines += list_.cell(row, column);
    }
  });
  clipboard_(lines);
  // The hint is shown even when no row was checked and the text is empty.
  course::show_hint(view_, kAddressesCopied);
}

void ListCommands::toggle_all() {
  view_.run_in_window([&] {
    // The shared flag flips inside the same update, so successive calls alternate between checking
    // and unchecking all rows.
    const int state = check_all_next_ ? 1 : 0;
    check_all_next_ = !check_all_next_;
    const int rows = list_.row_count();
    for (int row = 0; row < rows; ++row) list_.set_check_state(row, state);
  });
}

}  // namespace torvane::app
