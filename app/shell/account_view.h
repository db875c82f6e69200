// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace torvane::app {

// What the account page shows, UTF-8. None of it ever holds a cookie's value.
struct AccountTexts {
  // "未登录", or "已登录：" with how many cookies for which hosts and the earliest expiry.
  std::string state;
  // What the last command did, or why the stored sign-in could not be read; may be empty.
  std::string message;
  bool signed_in = false;  // "退出登录" can be pressed only then
  // The Firefox profiles found, for the choice, the default one first; empty when none is.
  std::vector<std::string> firefox_profiles;
};

// The account page of a main window, as the shell reaches it: the state line, the message
// line, the Firefox profile choice and the paste box. Every call is made on the window's thread.
class AccountView {
 public:
  virtual ~AccountView() = default;

  virtual void show_account(const AccountTexts& texts) = 0;
  // Empties the paste box: once its text has signed in, no cookie stays on the screen.
  virtual void clear_pasted_text() = 0;
};

}  // namespace torvane::app
