// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <optional>

#include "app/win32/report_list.h"

namespace torvane::win32 {

// The task list's progress column drawn as a bar: the row's value (0 to kFull) is the filled
// share of the cell, with the cell's text ("45%") over it. A cell with neither a value nor a
// text stays plain. Only rows the list draws, those in sight, are asked for.
class TaskProgressCell {
 public:
  static constexpr int kFull = 1000;

  TaskProgressCell(const ReportList& list, int column) : list_(list), column_(column) {}

  // The list's custom-draw notification, passed on by its parent: the answer for the parent's
  // window procedure to return, or nothing when the notification is not this list's.
  std::optional<LRESULT> notify(NMHDR& header) const;

 private:
  void paint(const NMLVCUSTOMDRAW& draw) const;

  const ReportList& list_;
  int column_;
};

}  // namespace torvane::win32
