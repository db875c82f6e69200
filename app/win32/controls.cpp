// SPDX-License-Identifier: MIT
#include "app/win32/controls.h"

#include <commctrl.h>

#include <vector>

namespace torvane::win32 {

void StatusBar::set_part_widths(int part_count, int width) {
  // The bar takes each part's right edge, not its width.
  std::vector<int> right_edges;
  // For example, 3 parts of width 100 give right edges 100, 200 and 300.
  for (int part = 1; part <= part_count; ++part) right_edges.push_back(part * width);
  SendMessageW(bar_, SB_SETPARTS, static_cast<WPARAM>(part_count),
               reinterpret_cast<LPARAM>(right_edges.data()));
}

int StatusBar::part_count() const {
  // With a zero count and no array, SB_GETPARTS only returns how many parts the bar has.
  return static_cast<int>(SendMessageW(bar_, SB_GETPARTS, 0, 0));
}

void StatusBar::set_text(int part, std::wstring_view text) {
  // Parts outside the bar's current count are ignored; the count is asked of the bar on each call.
  if (part < 0 || part >= part_count()) return;
  // The copy supplies the terminating zero that a string_view does not guarantee.
  const std::wstring copy(text);
  SendMessageW(bar_, SB_SETTEXTW, static_cast<WPARAM>(part),
               reinterpret_cast<LPARAM>(copy.c_str()));
}

std::wstring StatusBar::text(int part) const {
  if (part < 0 || part >= part_count()) return {};
  // Only the low word is the length; the high word carries the part's drawing type.
  const auto length = LOWORD(SendMessageW(bar_, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0));
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(bar_, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.data()));
  text.resize(length);
  return text;
}

std::wstring window_text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  // The copied count can fall short of the reported length, so the string is cut to what was
  // copied, or emptied when nothing was.
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

}  // namespace torvane::win32
