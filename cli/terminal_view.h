// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <mutex>
#include <optional>
#include <ostream>
#include <vector>

#include "course/main_view.h"

namespace torvane::cli {

using text::Text;

// One lesson row: the nine cells of the result list, GBK.
using LessonRow = std::array<Text, 9>;

// The window's part played by a terminal: the result list is kept in memory, message boxes and
// the download address go to stderr in UTF-8, and ending the process is only recorded so the
// program can choose its exit code.
class TerminalView final : public course::MainView {
 public:
  explicit TerminalView(std::ostream& err) : err_(err) {}

  void run_in_window(const std::function<void()>& update) override;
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

  std::optional<int> ended_with();
  std::vector<LessonRow> rows();

 private:
  struct Row {
    LessonRow cells;
    int checked = 0;
  };
  bool valid_row(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }

  std::recursive_mutex mutex_;
  std::ostream& err_;
  std::array<Text, 2> status_;
  std::vector<Row> rows_;
  std::optional<int> ended_with_;
};

// Text from the network made safe for a terminal: GBK to UTF-8, control characters (C0, DEL and
// C1) as '?'.
std::string terminal_text(std::string_view gbk);

}  // namespace torvane::cli
