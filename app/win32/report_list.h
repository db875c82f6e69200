// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::win32 {

// The report-view list with a check box in front of every row. The rows live here, not in the
// control: the control is virtual and asks for a row's texts and check box only when it draws
// that row, so adding a row or changing a cell costs the same however long the list is, and
// nothing is drawn for rows out of sight. Window thread only.
class ReportList {
 public:
  ReportList() = default;
  ~ReportList();
  ReportList(const ReportList&) = delete;
  ReportList& operator=(const ReportList&) = delete;

  // Takes over `list`, a report-view list created with the owner-data style, whose parent passes
  // the list's notifications to `notify`. Without check boxes, no click or key marks a row.
  void attach(HWND list, bool check_boxes = true);
  HWND hwnd() const { return list_; }

  void add_column(int column, std::wstring_view title, int width);
  int column_count() const { return column_count_; }
  int row_count() const { return static_cast<int>(rows_.size()); }
  // A new unchecked row at the end; its index.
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

  // A number kept with a row for whoever draws it (the task list's progress bar); 0 at first
  // and for a row that does not exist. Setting it redraws the row as a cell's change does.
  int row_value(int row) const;
  void set_row_value(int row, int value);

  // While a Batch lives, changes to the rows reach the control once, when the outermost batch
  // ends: one redraw of the changed rows that are in sight, and the new row count. Without one,
  // each change reaches it at once. New rows reach the control at most every
  // kNewRowsInterval ms (the rest on a timer): telling it costs more than many rows.
  class Batch {
   public:
    explicit Batch(ReportList& list) : list_(list) { ++list_.batch_depth_; }
    ~Batch() {
      if (--list_.batch_depth_ == 0) list_.show_changes();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    ReportList& list_;
  };

  // The list's notifications, passed on by its parent: the texts and check boxes it draws come
  // from here, and so does the row that typing its first characters finds. The answer for the
  // parent's window procedure to return, or nothing when the notification is not the list's.
  std::optional<LRESULT> notify(NMHDR& header);

 private:
  struct Row {
    std::vector<std::wstring> cells;
    bool checked = false;
    int value = 0;
  };

  static constexpr UINT kNewRowsInterval = 100;

  static LRESULT CALLBACK list_proc(HWND list, UINT message, WPARAM wparam, LPARAM lparam,
                                    UINT_PTR id, DWORD_PTR self);
  // A click on a row's check box, or the space bar on the current row, flips its mark; the
  // control keeps no marks of its own to flip. True when the event was taken.
  bool toggle_from_click(LPARAM lparam);
  // The first row from `start` on, wrapping round, whose number column starts with `prefix`
  // (the whole text, unless `partial`), ignoring case; -1 for none.
  int find_row(std::wstring_view prefix, bool partial, int start) const;
  bool toggle_current_row();
  // Notes a change for the control, and passes it on at once when no batch is open.
  void row_changed(int row);
  void show_changes();
  void show_row_count();
  bool count_stale() const { return shown_rows_ != row_count(); }

  HWND list_ = nullptr;
  bool check_boxes_ = true;
  int column_count_ = 0;
  std::vector<Row> rows_;
  int batch_depth_ = 0;
  int shown_rows_ = 0;  // the row count the control has; behind row_count() until it is told
  ULONGLONG rows_shown_at_ = 0;
  bool new_rows_timer_ = false;
  int first_stale_row_ = -1;  // the changed rows not yet redrawn, first to last; -1 for none
  int last_stale_row_ = -1;
};

}  // namespace torvane::win32
