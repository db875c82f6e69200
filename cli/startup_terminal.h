// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <mutex>
#include <optional>
#include <ostream>

#include "course/main_view.h"

namespace torvane::cli {

using text::Text;

// The window's part in the start-up check played by a terminal: message boxes and the download
// address go to stderr in UTF-8, and ending the process is only recorded so the program can
// choose its exit code.
class StartupTerminal final : public course::MainView {
 public:
  explicit StartupTerminal(std::ostream& err) : err_(err) {}

  void run_in_window(const std::function<void()>& update) override;
  // A terminal has no window thread to wait for: the update runs at once.
  void post_to_window(std::function<void()> update) override;
  void set_status_text(int part, const Text& text) override;
  Text status_text(int part) override;
  void set_address_box_enabled(bool enabled) override;
  void show_message_box(const Text& message, const Text& title) override;
  void open_in_browser(const Text& address) override;
  void end_process(int exit_code) override;

  std::optional<int> ended_with();

 private:
  std::recursive_mutex mutex_;
  std::ostream& err_;
  std::array<Text, 2> status_;
  std::optional<int> ended_with_;
};

}  // namespace torvane::cli
