// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "text/text_types.h"

namespace torvane::app {

// A main window's controls as the window's own thread reaches them, in the core's text. Each
// window fills these in over its toolkit's controls; ControlsView carries every call there first.
// Status parts, rows and columns are as in MainView and ResultList: what does not exist reads as
// empty text or check state -1, and writing to it changes nothing.
struct WindowControls {
  std::function<text::Text(int part)> status_text;
  std::function<void(int part, const text::Text& text)> set_status_text;
  std::function<void(bool enabled)> set_address_box_enabled;

  std::function<int()> row_count;
  // A new unchecked row at the end; its index.
  std::function<int(const text::Text& first_column)> append_row;
  std::function<text::Text(int row, int column)> cell;
  std::function<void(int row, int column, const text::Text& text)> set_cell;
  std::function<int(int row)> check_state;
  std::function<void(int row, bool checked)> set_check_state;
  std::function<void()> delete_all_rows;
  // The selected row, or -1.
  std::function<int()> current_row;
};

}  // namespace torvane::app
