// SPDX-License-Identifier: MIT
#include "cli/startup_terminal.h"

#include "text/terminal_text.h"

namespace torvane::cli {

// The update runs at once on the calling thread while holding the lock; the mutex is recursive, so
// an update that calls back into this object does not deadlock.
void StartupTerminal::run_in_window(const std::function<void()>& update) {
  std::lock_guard lock(mutex_);
  update();
}

void StartupTerminal::post_to_window(std::function<void()> update) {
  std::lock_guard lock(mutex_);
  update();
}

void StartupTerminal::set_status_text(int part, const Text& text) {
  std::lock_guard lock(mutex_);
  // Only parts 0 and 1 are kept; any other part is dropped here, and status_text returns an empty
  // Text for it.
  if (part == 0 || part == 1) status_[static_cast<std::size_t>(part)] = text;
}

Text StartupTerminal::status_text(int part) {
  std::lock_guard lock(mutex_);
  return (part == 0 || part == 1) ? status_[static_cast<std::size_t>(part)] : Text();
}

// A terminal has no address box, so there is nothing to switch.
void StartupTerminal::set_address_box_enabled(bool) {}

void StartupTerminal::show_message_box(const Text& message, const Text& title) {
  std::lock_guard lock(mutex_);
  // Title and message each pass through text::terminal_text before they reach stderr.
  err_ << text::terminal_text(title) << ' ' << text::terminal_text(message) << '\n';
}

void StartupTerminal::open_in_browser(const Text& address) {
  std::lock_guard lock(mutex_);
  err_ << "download address: " << text::terminal_text(address) << '\n';
}

void StartupTerminal::end_process(int exit_code) {
  std::lock_guard lock(mutex_);
  // Only the first exit code is kept, so later calls cannot change what ended_with reports.
  if (!ended_with_) ended_with_ = exit_code;
}

std::optional<int> StartupTerminal::ended_with() {
  std::lock_guard lock(mutex_);
  return ended_with_;
}

}  // namespace torvane::cli
