// SPDX-License-Identifier: MIT
#pragma once

#include "app/qt/main_window.h"
#include "app/shell/account_view.h"

namespace torvane::app {

// The Qt main window's account page as the shell sees it (see AccountView), on the window's
// thread only.
class AccountPageView final : public AccountView {
 public:
  explicit AccountPageView(MainWindow& window) : window_(window) {}

  void show_account(const AccountTexts& texts) override;
  void clear_pasted_text() override;

 private:
  MainWindow& window_;
};

}  // namespace torvane::app
