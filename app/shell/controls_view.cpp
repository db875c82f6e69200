// SPDX-License-Identifier: MIT
#include "app/shell/controls_view.h"

#include "app/shell/end_process.h"

namespace torvane::app {

// The lambdas capture by reference because run_in_window returns only after the update ran or was
// dropped.
void ControlsView::set_status_text(int part, const Text& text) {
  run_in_window([&] { controls_.set_status_text(part, text); });
}

// If the hand-over is dropped, as a closed WindowThread does, the caller gets the empty Text set
// here.
ControlsView::Text ControlsView::status_text(int part) {
  Text text;
  run_in_window([&] { text = controls_.status_text(part); });
  return text;
}

void ControlsView::set_address_box_enabled(bool enabled) {
  run_in_window([&] { controls_.set_address_box_enabled(enabled); });
}

// Runs on the caller's thread, with no hand-over to the window.
void ControlsView::end_process(int exit_code) { end_process_now(exit_code); }

// Stays 0 if the update never ran.
int ControlsView::row_count() {
  int rows = 0;
  run_in_window([&] { rows = controls_.row_count(); });
  return rows;
}

// -1 tells the caller that no row was added.
int ControlsView::append_row(const Text& first_column) {
  int row = -1;
  run_in_window([&] { row = controls_.append_row(first_column); });
  return row;
}

void ControlsView::set_cell(int row, int column, const Text& text) {
  run_in_window([&] { controls_.set_cell(row, column, text); });
}

ControlsView::Text ControlsView::cell(int row, int column) {
  Text text;
  run_in_window([&] { text = controls_.cell(row, column); });
  return text;
}

// -1 is also what the controls give for a row that does not exist.
int ControlsView::check_state(int row) {
  int state = -1;
  run_in_window([&] { state = controls_.check_state(row); });
  return state;
}

// Any non-zero state checks the row; for example, 2 checks it.
void ControlsView::set_check_state(int row, int state) {
  run_in_window([&] { controls_.set_check_state(row, state != 0); });
}

void ControlsView::delete_all_rows() {
  run_in_window([&] { controls_.delete_all_rows(); });
}

// -1, as for no selection, is kept when the call is dropped.
int ControlsView::current_row() {
  int row = -1;
  run_in_window([&] { row = controls_.current_row(); });
  return row;
}

}  // namespace torvane::app
