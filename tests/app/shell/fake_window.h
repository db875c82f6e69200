// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/account_view.h"
#include "app/shell/download_view.h"
#include "app/shell/result_list.h"
#include "course/main_view.h"
#include "text/codepage.h"

namespace torvane::app {

// The main window, its result list and its download page, as containers. The test's thread is
// the window's: run_in_window runs at once, and what workers post waits for pump().
class FakeWindow final : public course::MainView,
                         public ResultList,
                         public DownloadView,
                         public AccountView {
 public:
  using Text = text::Text;
  static std::string utf8(const Text& gbk) { return text::gbk_to_utf8(gbk); }

  struct PageRow {
    std::string name, quality, size, progress, speed, state;  // UTF-8
    int permille = 0;
  };

  // MainView
  // One update at a time, as on a window's thread: a worker's update, the test's own commands
  // and its looks at the window never overlap. Recursive, as a window's thread runs its own calls
  // at once.
  void run_in_window(const std::function<void()>& update) override {
    const std::lock_guard lock(window_mutex_);
    update();
  }
  void post_to_window(std::function<void()> update) override {
    const std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(update));
  }
  void set_status_text(int part, const Text& text) override {
    const std::lock_guard lock(window_mutex_);
    status_[part] = text;
  }
  Text status_text(int part) override {
    const std::lock_guard lock(window_mutex_);
    return status_[part];
  }
  void set_address_box_enabled(bool) override {}
  void show_message_box(const Text&, const Text&) override {}
  void open_in_browser(const Text&) override {}
  void end_process(int) override {}

  // ResultList
  int row_count() override {
    const std::lock_guard lock(window_mutex_);
    return static_cast<int>(rows_.size());
  }
  int append_row(const Text& first_column) override {
    const std::lock_guard lock(window_mutex_);
    rows_.push_back({{first_column}, false});
    return row_count() - 1;
  }
  void set_cell(int row, int column, const Text& text) override {
    const std::lock_guard lock(window_mutex_);
    if (!has_row(row) || column < 0) return;
    auto& cells = rows_[static_cast<std::size_t>(row)].cells;
    if (cells.size() <= static_cast<std::size_t>(column)) cells.resize(column + 1);
    cells[static_cast<std::size_t>(column)] = text;
  }
  Text cell(int row, int column) override {
    const std::lock_guard lock(window_mutex_);
    if (!has_row(row) || column < 0) return {};
    const auto& cells = rows_[static_cast<std::size_t>(row)].cells;
    return static_cast<std::size_t>(column) < cells.size() ? cells[column] : Text();
  }
  int check_state(int row) override {
    const std::lock_guard lock(window_mutex_);
    return has_row(row) ? rows_[static_cast<std::size_t>(row)].checked : -1;
  }
  void set_check_state(int row, int state) override {
    const std::lock_guard lock(window_mutex_);
    if (has_row(row)) rows_[static_cast<std::size_t>(row)].checked = state == 1;
  }
  void delete_all_rows() override {
    const std::lock_guard lock(window_mutex_);
    rows_.clear();
  }
  int current_row() override {
    const std::lock_guard lock(window_mutex_);
    return current_row_;
  }

  // DownloadView
  int add_download_rows(std::span<const DownloadRowTexts> rows) override {
    const std::lock_guard lock(window_mutex_);
    const int first = static_cast<int>(page_.size());
    for (const DownloadRowTexts& row : rows) {
      page_.push_back({utf8(row.name), utf8(row.quality), {}, {}, {}, {}, 0});
    }
    return first;
  }
  void set_row_progress(int row, const DownloadRowProgress& progress) override {
    const std::lock_guard lock(window_mutex_);
    if (row < 0 || row >= static_cast<int>(page_.size())) return;
    PageRow& shown = page_[static_cast<std::size_t>(row)];
    shown.size = utf8(progress.size);
    shown.progress = utf8(progress.progress);
    shown.speed = utf8(progress.speed);
    shown.permille = progress.permille;
  }
  void set_row_state(int row, const Text& state) override {
    const std::lock_guard lock(window_mutex_);
    if (row >= 0 && row < static_cast<int>(page_.size())) {
      page_[static_cast<std::size_t>(row)].state = utf8(state);
    }
  }
  void show_download_page() override { page_shown = true; }
  std::string download_folder() override { return folder; }
  int quality_choice() override { return quality; }

  // AccountView
  void show_account(const AccountTexts& texts) override { account = texts; }
  void clear_pasted_text() override { ++pasted_text_cleared; }

  // Runs what was posted so far.
  void pump() {
    std::deque<std::function<void()>> taken;
    {
      const std::lock_guard lock(posted_mutex_);
      taken.swap(posted_);
    }
    const std::lock_guard lock(window_mutex_);
    for (auto& update : taken) update();
  }
  // Pumps until `done` holds, or 20 s pass.
  bool pump_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // A copy: workers may change the rows meanwhile.
  std::vector<PageRow> page() {
    const std::lock_guard lock(window_mutex_);
    return page_;
  }
  std::string hint() {
    const std::lock_guard lock(window_mutex_);
    return utf8(status_[0]);
  }
  void set_current_row(int row) {
    const std::lock_guard lock(window_mutex_);
    current_row_ = row;
  }

  std::string folder;
  int quality = 5;
  bool page_shown = false;
  AccountTexts account;
  int pasted_text_cleared = 0;

 private:
  struct Row {
    std::vector<Text> cells;
    bool checked = false;
  };
  bool has_row(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }

  std::vector<Row> rows_;
  int current_row_ = -1;
  std::map<int, Text> status_;
  std::vector<PageRow> page_;
  std::recursive_mutex window_mutex_;
  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace torvane::app
