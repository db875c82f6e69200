// SPDX-License-Identifier: MIT
#include "app/win32/window_shell.h"

#include <atomic>
#include <thread>
#include <utility>

#include "app/win32/about_window.h"
#include "app/win32/clipboard.h"
#include "app/win32/controls.h"
#include "app/win32/message_loop.h"
#include "app/win32/wide_text.h"

namespace torvane::win32 {

WindowShell::WindowShell(HINSTANCE instance, app::ShellState state, course::BuildSettings settings,
                         std::wstring settings_file)
    : window_(instance),
      view_(window_),
      download_view_(window_),
      program_(view_, view_, download_view_, state, std::move(settings),
               [this](const text::Text& text) { put_on_clipboard(window_.hwnd(), text); }),
      choices_(std::move(settings_file)),
      folder_buttons_(window_.hwnd(), window_.download_page()),
      menu_tracker_([this](POINT at) { return window_.track_list_menu(at); }) {
  // Filled before the commands are set, so filling them stores nothing.
  choices_.load_into(window_.download_page());
  window_.set_commands({
      .parse = [this] { parse_command(); },
      .list_menu = [this](POINT pointer) { show_list_menu(pointer); },
      .list_item = [this](std::size_t index) { program_.run_list_command(index); },
      .about = [this] { open_about_window(); },
      .closed = {},
      .browse = [this] { folder_buttons_.browse(); },
      .stop = [this] { program_.downloads().stop(); },
      .open_folder = [this] { folder_buttons_.open_folder(); },
      .folder_changed = [this] { choices_.save_folder(window_.download_page()); },
      .quality_changed = [this] { choices_.save_quality(window_.download_page()); },
  });
}

WindowShell::~WindowShell() {
  view_.close();
  wait_for_startup_check();
  wait_for_parse_workers();
  wait_for_downloads();
}

void WindowShell::start() {
  window_.show_centred();
  program_.start();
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
  wait_in_window([this] { program_.wait_for_startup_check(); });
}

void WindowShell::wait_for_parse_workers() {
  wait_in_window([this] { program_.parse_workers().wait_idle(); });
}

void WindowShell::wait_for_downloads() {
  wait_in_window([this] { program_.downloads().wait_idle(); });
  // What the last refresh posted runs now, not at some later message.
  run_pending_messages();
}

void WindowShell::parse_command() {
  program_.parse_command(gbk(window_text(window_.address_box())));
}

void WindowShell::show_list_menu(POINT pointer) {
  if (!program_.list_menu_may_open()) return;
  constexpr int kOffset = app::ProgramShell::kListMenuOffset;
  const int index = menu_tracker_(POINT{pointer.x + kOffset, pointer.y + kOffset});
  if (index >= 0) program_.run_list_command(static_cast<std::size_t>(index));
}

void WindowShell::open_about_window() { win32::open_about_window(window_.hwnd()); }

}  // namespace torvane::win32
