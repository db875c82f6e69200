// SPDX-License-Identifier: MIT
#pragma once

#include <utility>

#include "app/shell/result_list.h"
#include "app/shell/window_controls.h"
#include "course/main_view.h"

namespace torvane::app {

// The core's view of a main window and the shell's of its result list, the same for every
// toolkit: each call is handed over to the window's thread by the window's run_in_window and
// done there by its controls. A window's view supplies the hand-overs, the message box and the
// browser.
class ControlsView : public course::MainView, public ResultList {
 public:
  using Text = text::Text;

  void set_status_text(int part, const Text& text) final;
  Text status_text(int part) final;
  void set_address_box_enabled(bool enabled) final;
  // The platform's way, whatever the toolkit (see end_process_now).
  void end_process(int exit_code) final;

  int row_count() final;
  int append_row(const Text& first_column) final;
  void set_cell(int row, int column, const Text& text) final;
  Text cell(int row, int column) final;
  int check_state(int row) final;
  void set_check_state(int row, int state) final;
  void delete_all_rows() final;
  int current_row() final;

 protected:
  explicit ControlsView(WindowControls controls) : controls_(std::move(controls)) {}

 private:
  const WindowControls controls_;  // window thread only
};

}  // namespace torvane::app
