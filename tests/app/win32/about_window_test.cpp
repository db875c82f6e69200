// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/win32/about_window.h"
#include "app/win32/controls.h"
#include "tests/app/win32/window_test_support.h"

namespace torvane::testing {
namespace {

using win32::AboutLayout;

// What one opening of the About window showed, read from inside its modal loop.
struct AboutSeen {
  // Set only once the timer has found the dialog; it stays false if the command returned before
  // that.
  bool found = false;
  std::wstring caption;
  RECT outer{};
  // Read while the modal loop runs, before the dialog is closed.
  bool owner_enabled = true;
  std::vector<std::wstring> texts;  // banner, badge, credits, button
  // Boxes of the four controls, in the dialog's client coordinates and in the order of texts.
  std::vector<RECT> boxes;
  // Row-major order, so pixel (x, y) sits at index y × client_width + x.
  std::vector<COLORREF> pixels;  // the client area, row by row
  int client_width = 0;
  int client_height = 0;
};

// A timer callback has no user data, so these globals hand it the result to fill and the owner
// window. They are set only for the span of open_and_read.
AboutSeen* seen_now = nullptr;
HWND owner_now = nullptr;

// EnumThreadWindows callback. It matches a visible window with the About caption, stores it
// through the HWND* passed as LPARAM, and returns FALSE to stop the enumeration.
BOOL CALLBACK find_about(HWND window, LPARAM found) {
  if (win32::window_text(window) == wide("关于") && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// The client area as drawn through WM_PRINT, children included.
void capture(HWND dialog, AboutSeen& seen) {
  RECT client;
  GetClientRect(dialog, &client);
  seen.client_width = client.right;
  seen.client_height = client.bottom;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = client.right;
  // A negative height makes the DIB top-down, so its first row is the top row, matching the y ×
  // width indexing.
  info.bmiHeader.biHeight = -client.bottom;
  info.bmiHeader.biPlanes = 1;
  // With 32 bits per pixel, each pixel is read below as one uint32.
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  SendMessageW(dialog, WM_PRINT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
  // Each child on top at its place: Wine's WM_PRINT leaves PRF_CHILDREN out, so the test
  // composes the children itself, as the window manager would.
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    RECT box;
    GetWindowRect(child, &box);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&box), 2);
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    HDC child_memory = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen, not with the memory DC, because a new memory
    // DC holds only a 1×1 monochrome bitmap.
    HBITMAP child_bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ child_old = SelectObject(child_memory, child_bitmap);
    SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(child_memory),
                 PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    // The child's own picture is copied over the parent's at the child's place in client
    // coordinates.
    BitBlt(memory, box.left, box.top, width, height, child_memory, 0, 0, SRCCOPY);
    SelectObject(child_memory, child_old);
    DeleteObject(child_bitmap);
    DeleteDC(child_memory);
  }
  // Makes sure GDI has finished drawing into the DIB before its bits are read.
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  for (int index = 0; index < client.right * client.bottom; ++index) {
    const std::uint32_t bgr = pixels[index];
    // DIB pixels hold red in bits 16–23 and blue in bits 0–7. RGB() rebuilds them as COLORREF
    // values, so they compare with RGB() constants.
    seen.pixels.push_back(RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF));
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

// Fires every 20 ms from the dialog's modal loop and returns at once until the dialog exists. The
// timer is then killed so the reading happens once, and the OK click ends the modal loop.
void CALLBACK inspect_and_close(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &find_about, reinterpret_cast<LPARAM>(&dialog));
  if (dialog == nullptr) return;  // not up yet
  KillTimer(nullptr, timer);
  AboutSeen& seen = *seen_now;
  seen.found = true;
  seen.caption = win32::window_text(dialog);
  GetWindowRect(dialog, &seen.outer);
  seen.owner_enabled = IsWindowEnabled(owner_now) != FALSE;
  for (int id : {AboutLayout::kBannerId, AboutLayout::kBadgeId, AboutLayout::kCreditsId,
                 AboutLayout::kOkButtonId}) {
    HWND control = GetDlgItem(dialog, id);
    seen.texts.push_back(win32::window_text(control));
    RECT box{};
    GetWindowRect(control, &box);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&box), 2);
    seen.boxes.push_back(box);
  }
  capture(dialog, seen);
  // BM_CLICK makes the button send its command, which closes the dialog and lets command() return.
  SendMessageW(GetDlgItem(dialog, AboutLayout::kOkButtonId), BM_CLICK, 0, 0);
}

AboutSeen open_and_read(TestShell& running) {
  AboutSeen seen;
  seen_now = &seen;
  owner_now = running.window().hwnd();
  // A thread timer with no window; the modal loop's message pump dispatches it to
  // inspect_and_close.
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &inspect_and_close);
  // Returns once the dialog has been closed.
  running.command(win32::MainWindow::kAboutCommand);
  // Killed here too, in case the callback never found the dialog and so never killed it.
  KillTimer(nullptr, timer);
  seen_now = nullptr;
  return seen;
}

TEST(AboutWindowTest, ShowsItsContentAndColoursTheSameEachTime) {
  TestShell running;
  running.window().show_centred();
  const AboutSeen first = open_and_read(running);
  ASSERT_TRUE(first.found);
  EXPECT_EQ(first.caption, wide("关于"));
  EXPECT_EQ(first.outer.right - first.outer.left, 400);
  EXPECT_EQ(first.outer.bottom - first.outer.top, 211);
  // The outer frame is 400 × 211 and centred horizontally on the screen.
  EXPECT_EQ(first.outer.left, (GetSystemMetrics(SM_CXSCREEN) - 400) / 2);
  EXPECT_FALSE(first.owner_enabled) << "the main window takes no input meanwhile";
  EXPECT_TRUE(IsWindowEnabled(running.window().hwnd())) << "and gets it back afterwards";

  const std::wstring credits = wide(
      "Torvane 课程视频地址解析工具 1.0\r\n程序编写：Torvane 开发组\r\n"
      "官方网站：https://torvane.example.org\r\nTorvane 学习工具系列之一，请勿用于任何商业用途\r\n"
      "请支持正版，软件仅供学习研究使用 下载后请24小时内删除");
  ASSERT_EQ(first.texts.size(), 4u);
  EXPECT_EQ(first.texts[2], credits);
  EXPECT_EQ(first.texts[3], wide("确定(&O)"));
  // Expected boxes in client coordinates: banner, badge, credits, then button.
  const RECT boxes[] = {
      {8, 8, 200, 64}, {200, 8, 384, 64}, {8, 80, 368, 168}, {312, 152, 384, 176}};
  for (std::size_t index = 0; index < 4; ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(first.boxes[index].left, boxes[index].left);
    EXPECT_EQ(first.boxes[index].top, boxes[index].top);
    EXPECT_EQ(first.boxes[index].right, boxes[index].right);
    EXPECT_EQ(first.boxes[index].bottom, boxes[index].bottom);
  }

  ASSERT_FALSE(first.pixels.empty());
  const auto pixel = [&](int x, int y) {
    return first.pixels[static_cast<std::size_t>(y * first.client_width + x)];
  };
  const COLORREF background = RGB(70, 69, 67);
  EXPECT_EQ(pixel(2, 2), background) << "the window's own colour";
  // y = 72 lies between the pictures' bottom at 64 and the credits' top at 80.
  EXPECT_EQ(pixel(first.client_width - 3, 72), background);
  // Both pictures are drawn: their boxes hold more than the background.
  for (const RECT& box : {boxes[0], boxes[1]}) {
    int drawn = 0;
    for (int y = box.top; y < box.bottom; ++y) {
      for (int x = box.left; x < box.right; ++x) drawn += pixel(x, y) != background ? 1 : 0;
    }
    EXPECT_GT(drawn, 100) << "picture at " << box.left << "," << box.top;
  }
  // The credits are white letters on the window's colour, with nothing else in their box.
  int white = 0;
  int other = 0;
  // The button overlaps the label's box at its lower right; look left of the button only.
  for (int y = boxes[2].top; y < boxes[2].bottom; ++y) {
    for (int x = boxes[2].left; x < boxes[3].left; ++x) {
      const COLORREF colour = pixel(x, y);
      if (colour == RGB(255, 255, 255)) ++white;
      // The background's red is 70, so text shading between that and white is allowed. A darker
      // fill of the label's own would be counted here.
      if (colour != background && GetRValue(colour) < 70) ++other;
    }
  }
  EXPECT_GT(white, 100);
  EXPECT_EQ(other, 0) << "no background of the label's own";

  const AboutSeen second = open_and_read(running);
  ASSERT_TRUE(second.found);
  EXPECT_EQ(second.texts, first.texts);
  // The whole client area must match the first opening pixel for pixel.
  EXPECT_TRUE(second.pixels == first.pixels) << "the second opening draws the same";
}

}  // namespace
}  // namespace torvane::testing
