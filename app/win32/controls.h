// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace torvane::win32 {

// Thin views of common controls. They own nothing: the windows go with their parent.

// A status bar of parts of fixed width.
class StatusBar {
 public:
  explicit StatusBar(HWND bar = nullptr) : bar_(bar) {}
  HWND hwnd() const { return bar_; }

  void set_part_widths(int part_count, int width);
  int part_count() const;
  void set_text(int part, std::wstring_view text);
  std::wstring text(int part) const;

 private:
  HWND bar_;
};

// The text of any window or control.
std::wstring window_text(HWND window);

}  // namespace torvane::win32
