// SPDX-License-Identifier: MIT
#include "cli/terminal_view.h"

#include "text/codepage.h"

namespace torvane::cli {

// Conversion comes first, so every byte below 0x80 in the result is a whole character: a byte
// below 0x20 or equal to 0x7F is always a real control, never part of a multibyte sequence.
std::string terminal_text(std::string_view gbk) {
  const std::string utf8 = text::gbk_to_utf8(gbk);
  std::string safe;
  // A replacement never takes more bytes than it replaces, so the result fits in the input's size.
  safe.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x20 || byte == 0x7F) {
      safe += '?';
    } else if (byte == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80) {
      safe += '?';  // a C1 control, U+0080 to U+009F
      // Skips the second byte of the pair so one '?' replaces both; for example, "a\xC2\x85b"
      // becomes "a?b".
      ++i;
    } else {
      safe += utf8[i];
    }
  }
  return safe;
}

// The recursive mutex lets an update call other methods of this view without deadlocking.
void TerminalView::run_in_window(const std::function<void()>& update) {
  std::lock_guard lock(mutex_);
  update();
}

void TerminalView::set_status_text(int part, const Text& text) {
  std::lock_guard lock(mutex_);
  if (part == 0 || part == 1) status_[static_cast<std::size_t>(part)] = text;
}

Text TerminalView::status_text(int part) {
  std::lock_guard lock(mutex_);
  return (part == 0 || part == 1) ? status_[static_cast<std::size_t>(part)] : Text();
}

int TerminalView::row_count() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(rows_.size());
}

int TerminalView::append_row(const Text& first_column) {
  std::lock_guard lock(mutex_);
  // The new row's other eight cells start empty and its check state is 0; the returned index is
  // its position.
  Row& row = rows_.emplace_back();
  row.cells[0] = first_column;
  return static_cast<int>(rows_.size()) - 1;
}

void TerminalView::set_cell(int row, int column, const Text& text) {
  std::lock_guard lock(mutex_);
  // Columns 0 to 8 are the nine cells of a LessonRow; a bad row or column is ignored without
  // notice.
  if (valid_row(row) && column >= 0 && column < 9) {
    rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)] = text;
  }
}

Text TerminalView::cell(int row, int column) {
  std::lock_guard lock(mutex_);
  if (!valid_row(row) || column < 0 || column >= 9) return {};
  return rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
}

int TerminalView::check_state(int row) {
  std::lock_guard lock(mutex_);
  // Returns -1 for a row that does not exist, apart from the stored 0 or 1.
  return valid_row(row) ? rows_[static_cast<std::size_t>(row)].checked : -1;
}

void TerminalView::set_check_state(int row, int state) {
  std::lock_guard lock(mutex_);
  // Any nonzero state is stored as 1.
  if (valid_row(row)) rows_[static_cast<std::size_t>(row)].checked = state != 0 ? 1 : 0;
}

void TerminalView::delete_all_rows() {
  std::lock_guard lock(mutex_);
  rows_.clear();
}

// A terminal has no selection, so there is never a current row.
int TerminalView::current_row() { return -1; }

void TerminalView::set_address_box_enabled(bool) {}

void TerminalView::show_message_box(const Text& message, const Text& title) {
  std::lock_guard lock(mutex_);
  err_ << terminal_text(title) << ' ' << terminal_text(message) << '\n';
}

void TerminalView::open_in_browser(const Text& address) {
  std::lock_guard lock(mutex_);
  err_ << "download address: " << terminal_text(address) << '\n';
}

void TerminalView::end_process(int exit_code) {
  std::lock_guard lock(mutex_);
  // Only the first exit code is kept.
  if (!ended_with_) ended_with_ = exit_code;
}

std::optional<int> TerminalView::ended_with() {
  std::lock_guard lock(mutex_);
  return ended_with_;
}

std::vector<LessonRow> TerminalView::rows() {
  std::lock_guard lock(mutex_);
  std::vector<LessonRow> copy;
  copy.reserve(rows_.size());
  // Copies the cells but not the check state; the copy is taken under the lock, so rows added
  // later do not change it.
  for (const Row& row : rows_) copy.push_back(row.cells);
  return copy;
}

}  // namespace torvane::cli
