// SPDX-License-Identifier: MIT
#include "tests/app/win32/window_test_support.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/shell/list_menu_items.h"
#include "app/win32/message_loop.h"
#include "app/win32/wide_text.h"
#include "text/codepage.h"

namespace torvane::testing {
namespace {

// Copies the locked block up to its first all-zero unit of `unit` bytes: 1 for `CF_TEXT`,
// `sizeof(wchar_t)` for `CF_UNICODETEXT`. For 8 bytes "a\0b\0\0\0" with unit 2, the length is 4.
// Only whole units within `GlobalSize` are scanned, so a block with no terminator is taken whole,
// and a failed lock gives empty text.
std::string global_bytes(HANDLE data, std::size_t unit) {
  const auto* bytes = static_cast<const char*>(GlobalLock(data));
  if (bytes == nullptr) return {};
  std::size_t size = GlobalSize(data);
  // Up to the first zero unit.
  std::size_t length = 0;
  while (length + unit <= size) {
    bool zero = true;
    for (std::size_t byte = 0; byte < unit; ++byte) zero = zero && bytes[length + byte] == 0;
    if (zero) break;
    length += unit;
  }
  std::string copy(bytes, length);
  GlobalUnlock(data);
  return copy;
}

}  // namespace

std::wstring wide(const char* utf8_text) { return win32::wide_from_utf8(utf8_text); }

text::Text gbk(const char* utf8_text) { return text::utf8_to_gbk(utf8_text); }

ScratchFolder::ScratchFolder() {
  // The counter keeps folders apart within one process, and the process ID keeps them apart across
  // processes.
  static int made = 0;
  path_ = std::filesystem::temp_directory_path() /
          ("torvane-win32-test-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++made));
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  // Uses the error-code overload, so a failed removal never throws from the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// The default places live in `scratch_`, which is declared before `places_` and so already exists
// here.
TestShell::TestShell(course::BuildSettings settings, std::wstring settings_file,
                     std::optional<app::SignInPlaces> places)
    : places_(places
                  ? std::move(*places)
                  : app::SignInPlaces{scratch_.path() / "account", {scratch_.path() / "firefox"}}) {
  if (settings_file.empty()) settings_file = (scratch_.path() / "torvane.ini").wstring();
  // Registers the list, tab, bar and standard control classes before the window shell creates its
  // controls.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES |
                                                     ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  shell_ = std::make_unique<win32::WindowShell>(
      GetModuleHandleW(nullptr), app::ShellState{software_info, course_id, check_all_next},
      std::move(settings), std::move(settings_file), places_);
}

// The window shell goes first, before `places_` and the scratch folder it uses.
TestShell::~TestShell() { shell_.reset(); }

void TestShell::command(UINT id) {
  // Sent, not posted, so the command has been handled when this returns; `BN_CLICKED` goes in the
  // high word.
  SendMessageW(window().hwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

RECT client_box(HWND control) {
  RECT box;
  GetWindowRect(control, &box);
  // Treats the `RECT` as two points and maps both from screen coordinates into the parent's client
  // area.
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&box), 2);
  return box;
}

void expect_box(HWND control, RECT expected) {
  const RECT box = client_box(control);
  EXPECT_EQ(box.left, expected.left);
  EXPECT_EQ(box.top, expected.top);
  EXPECT_EQ(box.right, expected.right);
  EXPECT_EQ(box.bottom, expected.bottom);
}

UINT list_item_command(const char* text_utf8) {
  const auto items = app::list_menu_items();
  for (std::size_t index = 0; index < items.size(); ++index) {
    if (std::string(items[index].text_utf8) == text_utf8) {
      // Command IDs follow the menu items' order, starting at `kFirstListItem`.
      return win32::MainWindow::kFirstListItem + static_cast<UINT>(index);
    }
  }
  // Records a failure without stopping the test and returns 0.
  ADD_FAILURE() << "no item " << text_utf8;
  return 0;
}

bool wait_until(const std::function<bool()>& done, DWORD timeout_ms) {
  return win32::run_messages_until(done, timeout_ms);
}

ClipboardContents read_clipboard() {
  ClipboardContents contents;
  // When the clipboard cannot be opened, the contents read as empty in both formats.
  if (!OpenClipboard(nullptr)) return contents;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    contents.has_text = true;
    contents.ansi = global_bytes(data, 1);
  }
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    contents.has_unicode = true;
    const std::string bytes = global_bytes(data, sizeof(wchar_t));
    // The byte count is a whole number of `wchar_t` units, because `global_bytes` advanced in such
    // units.
    contents.unicode.resize(bytes.size() / sizeof(wchar_t));
    std::memcpy(contents.unicode.data(), bytes.data(), bytes.size());
  }
  CloseClipboard();
  return contents;
}

void fill_clipboard(const std::wstring& text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  // Counts the terminating zero.
  const std::size_t size = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  std::memcpy(GlobalLock(memory), text.c_str(), size);
  GlobalUnlock(memory);
  // On success the clipboard owns the memory; on failure it is freed here.
  if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
  CloseClipboard();
}

}  // namespace torvane::testing
