// SPDX-License-Identifier: MIT
#pragma once

#include "app/qt/main_window.h"
#include "app/qt/window_thread.h"
#include "app/shell/result_list.h"
#include "course/main_view.h"

namespace torvane::app {

// The core's view of the main window, and the shell's of its result list. Every call may come from
// any thread; from a worker it is carried out on the window's thread while the worker waits.
class WindowView final : public course::MainView, public ResultList {
 public:
  using Text = text::Text;

  WindowView(MainWindow& window, WindowThread& window_thread);

  // From a worker, the list's repaints are held while `update` runs.
  void run_in_window(const std::function<void()>& update) override;
  void post_to_window(std::function<void()> update) override;

  void set_status_text(int part, const Text& text) override;
  Text status_text(int part) override;

  int row_count() override;
  int append_row(const Text& first_column) override;
  void set_cell(int row, int column, const Text& text) override;
  Text cell(int row, int column) override;
  int check_state(int row) override;
  void set_check_state(int row, int state) override;
  void delete_all_rows() override;
  int current_row() override;

  void set_address_box_enabled(bool enabled) override;

  void show_message_box(const Text& message, const Text& title) override;
  void open_in_browser(const Text& address) override;
  void end_process(int exit_code) override;

 private:
  static constexpr int kListRepaintIntervalMs = 20;

  void hold_list_repaints();
  bool has_cell(int row, int column) const;

  MainWindow& window_;
  WindowThread& window_thread_;
  bool list_repaints_held_ = false;  // window thread only
};

}  // namespace torvane::app
