// SPDX-License-Identifier: MIT
#pragma once

#include "app/shell/account_view.h"
#include "app/win32/main_window.h"

namespace torvane::win32 {

// The Win32 main window's account page as the shell sees it (see AccountView), on the window's
// thread only.
class AccountPageView final : public app::AccountView {
 public:
  explicit AccountPageView(MainWindow& window) : window_(window) {}

  void show_account(const app::AccountTexts& texts) override;
  void clear_pasted_text() override;

 private:
  MainWindow& window_;
};

}  // namespace torvane::win32
