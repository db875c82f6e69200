// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/sign_in.h"
#include "app/win32/window_shell.h"
#include "course/software_info.h"
#include "text/text_types.h"

namespace torvane::testing {

// Wide text of a UTF-8 literal.
std::wstring wide(const char* utf8_text);
// GBK text of a UTF-8 literal, as the core reads and writes it.
text::Text gbk(const char* utf8_text);

// A fresh folder under the temporary folder, removed with everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A window shell made on the test's thread, which is then the window's thread, with its own
// copy of the program's shared state. Not started: tests that need the start-up check call
// `shell().start()` themselves.
class TestShell {
 public:
  // The download page's choices are kept in `settings_file`, the sign-in in `places`; by default
  // places of its own that go with the shell, so no test reads or writes the user's.
  explicit TestShell(course::BuildSettings settings = {"http://127.0.0.1:9/", "127.0.0.1:9"},
                     std::wstring settings_file = {},
                     std::optional<app::SignInPlaces> places = std::nullopt);
  ~TestShell();

  // Where the sign-in is kept and Firefox's profiles are looked for.
  const app::SignInPlaces& places() const { return places_; }

  win32::WindowShell& shell() { return *shell_; }
  win32::MainWindow& window() { return shell_->window(); }
  win32::WindowView& view() { return shell_->view(); }

  // Sends the command of a menu item or control to the main window, as a click would.
  void command(UINT id);

  course::SoftwareInfo software_info;
  text::Text course_id;
  bool check_all_next = false;

 private:
  ScratchFolder scratch_;
  app::SignInPlaces places_;
  std::unique_ptr<win32::WindowShell> shell_;
};

// A control's place in its parent's client area.
RECT client_box(HWND control);
// The control stands exactly at `expected` in its parent's client area.
void expect_box(HWND control, RECT expected);

// The command ID of the right-click item with this text (a failure when there is none).
UINT list_item_command(const char* text_utf8);

// Runs the window's messages until `done` holds or `timeout_ms` passes; true when it held.
bool wait_until(const std::function<bool()>& done, DWORD timeout_ms = 20000);

// The clipboard's contents in one format, without the terminating zero; nothing when absent.
struct ClipboardContents {
  bool has_text = false;
  std::string ansi;  // CF_TEXT bytes
  bool has_unicode = false;
  std::wstring unicode;  // CF_UNICODETEXT
};
ClipboardContents read_clipboard();
// Puts a marker text on the clipboard in both formats, so a test sees that it was replaced.
void fill_clipboard(const std::wstring& text);

}  // namespace torvane::testing
