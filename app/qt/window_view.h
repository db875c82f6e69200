// SPDX-License-Identifier: MIT
#pragma once

#include "app/qt/main_window.h"
#include "app/qt/window_thread.h"
#include "app/shell/controls_view.h"

namespace torvane::app {

// The Qt main window's view (see ControlsView). Every call may come from any thread; from a worker
// it is carried out on the window's thread while the worker waits.
class WindowView final : public ControlsView {
 public:
  WindowView(MainWindow& window, WindowThread& window_thread);

  // From a worker, the list's repaints are held while `update` runs.
  void run_in_window(const std::function<void()>& update) override;
  void post_to_window(std::function<void()> update) override;

  void show_message_box(const Text& message, const Text& title) override;
  void open_in_browser(const Text& address) override;

 private:
  static constexpr int kListRepaintIntervalMs = 20;

  void hold_list_repaints();

  MainWindow& window_;
  WindowThread& window_thread_;
  bool list_repaints_held_ = false;  // window thread only
};

}  // namespace torvane::app
