// SPDX-License-Identifier: MIT
#pragma once

#include "text/text_types.h"

namespace torvane::app {

// The window's result list: one row per lesson, nine columns (number, name, ID, and the six
// addresses), a check box per row. Rows and columns count from 0; a cell or row that does not
// exist reads as empty text or check state -1. Like the view's, every operation may be called
// from any thread.
class ResultList {
 public:
  virtual ~ResultList() = default;

  virtual int row_count() = 0;
  virtual int append_row(const text::Text& first_column) = 0;
  virtual void set_cell(int row, int column, const text::Text& text) = 0;
  virtual text::Text cell(int row, int column) = 0;
  virtual int check_state(int row) = 0;
  virtual void set_check_state(int row, int state) = 0;
  virtual void delete_all_rows() = 0;
  virtual int current_row() = 0;
};

}  // namespace torvane::app
