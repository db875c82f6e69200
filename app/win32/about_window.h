// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include "app/shell/window_texts.h"

namespace torvane::win32 {

// The About window as a modal dialog over `owner`; returns when it has been closed. Each opening
// builds it anew.
void open_about_window(HWND owner);

// Its layout and colour, for the code and its tests.
struct AboutLayout {
  static constexpr COLORREF kBackground =
      RGB(app::window_texts::kAboutBackgroundRed, app::window_texts::kAboutBackgroundGreen,
          app::window_texts::kAboutBackgroundBlue);  // 0x434546
  static constexpr int kBannerId = 1001;             // 图片框1
  static constexpr int kBadgeId = 1002;              // 图片框2
  static constexpr int kCreditsId = 1003;            // 透明标签1
  static constexpr int kOkButtonId = IDOK;           // 按钮1
};

}  // namespace torvane::win32
