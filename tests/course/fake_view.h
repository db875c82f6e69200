// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/result_list.h"
#include "course/main_view.h"

namespace torvane::course::testing {

// A window that keeps everything in memory and records what the core and the shell asked of
// it. Updates run under one lock, as the window's thread would run them one at a time.
class FakeView final : public MainView, public app::ResultList {
 public:
  // One list row: nine text cells, of which append_row fills cell 0, and a check state that starts
  // at 0.
  struct Row {
    std::array<Text, 9> cells;
    int checked = 0;
  };

  // The update runs at once under the lock; mutex_ is recursive, so an update that calls set_cell
  // or another member on the same thread does not deadlock.
  void run_in_window(const std::function<void()>& update) override {
    std::lock_guard lock(mutex_);
    update();
  }
  // Runs at once, as a window with nothing else to do would soon after.
  void post_to_window(std::function<void()> update) override {
    std::lock_guard lock(mutex_);
    update();
  }
  // Only parts 0 and 1 are stored, but every call is logged as "status<part>:<text>", so a test
  // still sees a write to any other part.
  void set_status_text(int part, const Text& text) override {
    std::lock_guard lock(mutex_);
    if (part == 0 || part == 1) status_[static_cast<std::size_t>(part)] = text;
    log_.push_back("status" + std::to_string(part) + ":" + text);
  }
  // Any part other than 0 or 1 reads as empty text.
  Text status_text(int part) override {
    std::lock_guard lock(mutex_);
    return (part == 0 || part == 1) ? status_[static_cast<std::size_t>(part)] : Text();
  }
  int row_count() override {
    std::lock_guard lock(mutex_);
    return static_cast<int>(rows_.size());
  }
  // Returns the new row's index, the size less one: the first append returns 0.
  int append_row(const Text& first_column) override {
    std::lock_guard lock(mutex_);
    rows_.emplace_back().cells[0] = first_column;
    log_.push_back("append:" + first_column);
    return static_cast<int>(rows_.size()) - 1;
  }
  void set_cell(int row, int column, const Text& text) override {
    std::lock_guard lock(mutex_);
    // The write is logged before the bounds check, so a write to a missing row or to a column
    // outside 0 to 8 shows in the log but changes no cell.
    log_.push_back("cell" + std::to_string(row) + "," + std::to_string(column) + ":" + text);
    if (valid(row) && column >= 0 && column < 9) {
      rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)] = text;
    }
  }
  Text cell(int row, int column) override {
    std::lock_guard lock(mutex_);
    if (!valid(row) || column < 0 || column >= 9) return {};
    return rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
  }
  // A row that does not exist reads as -1.
  int check_state(int row) override {
    std::lock_guard lock(mutex_);
    return valid(row) ? rows_[static_cast<std::size_t>(row)].checked : -1;
  }
  void set_check_state(int row, int state) override {
    std::lock_guard lock(mutex_);
    if (valid(row)) rows_[static_cast<std::size_t>(row)].checked = state;
  }
  void delete_all_rows() override {
    std::lock_guard lock(mutex_);
    rows_.clear();
    log_.push_back("delete_all");
  }
  // No row is ever current; no state is read, so no lock is taken.
  int current_row() override { return -1; }
  void set_address_box_enabled(bool enabled) override {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
    log_.push_back(enabled ? "enable" : "disable");
  }
  void show_message_box(const Text& message, const Text& title) override {
    std::lock_guard lock(mutex_);
    message_boxes_.emplace_back(message, title);
    log_.push_back("message:" + title);
  }
  void open_in_browser(const Text& address) override {
    std::lock_guard lock(mutex_);
    opened_.push_back(address);
    log_.push_back("open:" + address);
  }
  void end_process(int exit_code) override {
    std::lock_guard lock(mutex_);
    exit_codes_.push_back(exit_code);
    log_.push_back("end:" + std::to_string(exit_code));
  }

  // Each accessor returns a copy made under the lock, so a test can inspect it while other threads
  // still update the view.
  std::vector<Row> rows() {
    std::lock_guard lock(mutex_);
    return rows_;
  }
  std::vector<std::string> log() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  bool address_box_enabled() {
    std::lock_guard lock(mutex_);
    return enabled_;
  }
  std::vector<std::pair<Text, Text>> message_boxes() {
    std::lock_guard lock(mutex_);
    return message_boxes_;
  }
  std::vector<Text> opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  std::vector<int> exit_codes() {
    std::lock_guard lock(mutex_);
    return exit_codes_;
  }

 private:
  // Callers already hold mutex_; rows_ is read without taking it again.
  bool valid(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }

  std::recursive_mutex mutex_;
  std::array<Text, 2> status_;
  std::vector<Row> rows_;
  // Every event in order, as text such as "append:<text>" or "end:<code>".
  std::vector<std::string> log_;
  bool enabled_ = false;
  std::vector<std::pair<Text, Text>> message_boxes_;
  std::vector<Text> opened_;
  std::vector<int> exit_codes_;
};

}  // namespace torvane::course::testing
