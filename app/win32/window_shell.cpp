// SPDX-License-Identifier: MIT
#include "app/win32/window_shell.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "app/win32/about_window.h"
#include "app/win32/clipboard.h"
#include "app/win32/controls.h"
#include "app/win32/cookie_file_chooser.h"
#include "app/win32/message_loop.h"
#include "app/win32/wide_text.h"

namespace torvane::win32 {

// Members are built in declaration order. window_ comes first, then the views that keep references
// to it, then program_, which is given view_ for two roles. The clipboard lambda reads
// window_.hwnd() only when it is called.
WindowShell::WindowShell(HINSTANCE instance, app::ShellState state, course::BuildSettings settings,
                         std::wstring settings_file, app::SignInPlaces places)
    : window_(instance),
      view_(window_),
      download_view_(window_),
      account_view_(window_),
      program_(
          view_, view_, download_view_, account_view_, state, std::move(settings),
          [this](const text::Text& text) { put_on_clipboard(window_.hwnd(), text); },
          std::move(places)),
      choices_(std::move(settings_file)),
      folder_buttons_(window_.hwnd(), window_.download_page()),
      menu_tracker_([this](POINT at) { return window_.track_list_menu(at); }),
      cookie_file_chooser_(&choose_cookie_file) {
  // Filled before the commands are set, so filling them stores nothing.
  choices_.load_into(window_.download_page());
  // Every command captures this, so the shell has to outlive the window's messages. `.closed` is
  // left empty.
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
      .sign_out = [this] { program_.sign_in().sign_out(); },
      .firefox_sign_in = [this] { sign_in_from_firefox(); },
      .import_cookies = [this] { import_cookies(); },
      .paste_sign_in = [this] { sign_in_by_paste(); },
  });
}

// The view is closed first, so worker calls into it return at once instead of waiting. Then the
// start-up check, the parse workers and the downloads are each waited for while the window's
// messages keep running.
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

// The blocking wait runs on a helper thread while this thread pumps messages. Otherwise a worker
// blocked in run_in_window would wait on the window thread, which would itself be waiting on that
// worker. Joining before return keeps the captured `done` alive for the helper.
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
  // The address box's text is converted to GBK before the program parses it.
  program_.parse_command(gbk(window_text(window_.address_box())));
}

// Nothing opens unless the program allows the menu.
void WindowShell::show_list_menu(POINT pointer) {
  if (!program_.list_menu_may_open()) return;
  constexpr int kOffset = app::ProgramShell::kListMenuOffset;
  // The menu's corner is placed at the pointer offset by kListMenuOffset on both axes, so (100,
  // 200) becomes (100 + offset, 200 + offset). An index of -1, meaning nothing was picked, runs no
  // command.
  const int index = menu_tracker_(POINT{pointer.x + kOffset, pointer.y + kOffset});
  if (index >= 0) program_.run_list_command(static_cast<std::size_t>(index));
}

void WindowShell::open_about_window() { win32::open_about_window(window_.hwnd()); }

void WindowShell::sign_in_from_firefox() {
  const LRESULT chosen = SendMessageW(window_.account_page().firefox_choice, CB_GETCURSEL, 0, 0);
  // With no Firefox profile selected the combo box gives CB_ERR and nothing happens. Otherwise the
  // selection index is passed on as it stands.
  if (chosen == CB_ERR) return;
  program_.sign_in().sign_in_from_firefox(static_cast<std::size_t>(chosen));
}

void WindowShell::import_cookies() {
  const std::wstring file = cookie_file_chooser_(window_.hwnd());
  // An empty path means the chooser returned no file.
  if (file.empty()) return;
  program_.sign_in().sign_in_from_file(std::filesystem::path(file));
}

void WindowShell::sign_in_by_paste() {
  std::wstring pasted = window_text(window_.account_page().paste_box);
  // The pasted text goes to the sign-in as UTF-8, not GBK, so characters GBK lacks are kept.
  std::string utf8 = utf8_from_wide(pasted);
  program_.sign_in().sign_in_by_paste(utf8);
  // The copies held cookies; their memory goes back to the heap blank.
  SecureZeroMemory(pasted.data(), pasted.size() * sizeof(wchar_t));
  // Both copies are zeroed only after sign_in_by_paste has returned, since it reads the UTF-8
  // copy.
  SecureZeroMemory(utf8.data(), utf8.size());
}

}  // namespace torvane::win32
