// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace torvane::win32 {

// Thin views of common controls. They own nothing: the windows go with their parent.

// A report-view list with a check box in front of every row.
class ReportList {
 public:
  explicit ReportList(HWND list = nullptr) : list_(list) {}
  HWND hwnd() const { return list_; }

  void add_column(int column, std::wstring_view title, int width);
  int column_count() const;
  int row_count() const;
  // A new unchecked row at the end; its index, or -1 when the list refused it.
  int append_row(std::wstring_view first_column);
  void set_cell(int row, int column, std::wstring_view text);
  // Empty for a cell that does not exist.
  std::wstring cell(int row, int column) const;
  // 1 checked, 0 unchecked, -1 for a row that does not exist.
  int check_state(int row) const;
  void set_check_state(int row, bool checked);
  void delete_all_rows();
  // The selected row, or -1.
  int current_row() const;
  void select_row(int row);

  bool has_cell(int row, int column) const;

 private:
  HWND list_;
};

// A status bar of parts of fixed width.
class StatusBar {
 public:
  explicit StatusBar(HWND bar = nullptr) : bar_(bar) {}
  HWND hwnd() const { return bar_; }

  void set_part_widths(int part_count, int width);
  int part_count() const;
  void set_text(int part, std::wstring_view text);
  std::wstring text(int part) const;

 private:
  HWND bar_;
};

// The text of any window or control.
std::wstring window_text(HWND window);

}  // namespace torvane::win32
