// SPDX-License-Identifier: MIT
#include "app/win32/window_shell.h"

#include <atomic>
#include <utility>

#include "app/win32/about_window.h"
#include "app/win32/clipboard.h"
#include "app/win32/controls.h"
#include "app/win32/message_loop.h"
#include "app/win32/wide_text.h"
#include "course/startup_check.h"

namespace torvane::win32 {

WindowShell::WindowShell(HINSTANCE instance, app::ShellState state,
                         course::BuildSettings settings)
    : state_(state),
      settings_(std::move(settings)),
      window_(instance),
      view_(window_),
      parse_workers_(view_, state_.software_info, settings_),
      list_commands_(view_, state_.check_all_next,
                     [this](const text::Text& text) { put_on_clipboard(window_.hwnd(), text); }),
      menu_tracker_([this](POINT at) { return window_.track_list_menu(at); }) {
  window_.set_commands({
      .parse = [this] { parse_command(); },
      .list_menu = [this](POINT pointer) { show_list_menu(pointer); },
      .list_item = [this](std::size_t index) { list_commands_.run(app::list_menu_items()[index]); },
      .about = [this] { open_about_window(); },
      .closed = {},
  });
}

WindowShell::~WindowShell() {
  view_.close();
  wait_for_startup_check();
  wait_for_parse_workers();
}

void WindowShell::start() {
  window_.show_centred();
  startup_thread_ = std::thread(
      [this] { course::startup_check(view_, state_.software_info, settings_.announcement_url); });
  state_.check_all_next = true;
}

void WindowShell::wait_in_window(const std::function<void()>& blocking_wait) {
  // A worker may be sending to the window while the wait runs; the window keeps serving it.
  std::atomic<bool> done = false;
  std::thread waiter([&] {
    blocking_wait();
    done = true;
  });
  run_messages_until([&] { return done.load(); });
  waiter.join();
}

void WindowShell::wait_for_startup_check() {
  if (!startup_thread_.joinable()) return;
  wait_in_window([this] { startup_thread_.join(); });
}

void WindowShell::wait_for_parse_workers() {
  wait_in_window([this] { parse_workers_.wait_idle(); });
}

void WindowShell::parse_command() {
  const text::Text address = gbk(window_text(window_.address_box()));
  if (std::optional<text::Text> id = parse_workers_.parse_command(address)) {
    state_.course_id = std::move(*id);
  }
}

void WindowShell::show_list_menu(POINT pointer) {
  if (view_.current_row() == -1) return;
  const int index = menu_tracker_(POINT{pointer.x + 3, pointer.y + 3});
  if (index >= 0) list_commands_.run(app::list_menu_items()[static_cast<std::size_t>(index)]);
}

void WindowShell::open_about_window() { win32::open_about_window(window_.hwnd()); }

}  // namespace torvane::win32
