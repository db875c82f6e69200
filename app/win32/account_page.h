// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <functional>

#include "app/shell/window_texts.h"

namespace torvane::win32 {

// The account page's controls: the sign-in state with its sign-out button, the Firefox profile
// choice with its button, the cookies.txt import, the paste box with its sign-in button, the
// last command's message and the note on Chrome and Edge. Like the download page they are the
// main window's children over the tab control and show only while their page is the current one.
struct AccountPage {
  static constexpr int kPageIndex = 2;  // third, after the download page

  // Makes one child control of the main window at a place in the tab control.
  using MakeChild =
      std::function<HWND(DWORD ex_style, const wchar_t* window_class, const char* text_utf8,
                         DWORD style, app::window_texts::Box box_on_page, int id)>;
  struct Ids {
    int state_label;
    int state;
    int sign_out_button;
    int firefox_label;
    int firefox_choice;
    int firefox_button;
    int import_button;
    int paste_label;
    int paste_box;
    int paste_sign_in_button;
    int message;
    int chrome_edge_note;
  };

  // Builds the controls hidden and signed out: the state and message empty, the sign-out and
  // Firefox buttons disabled until the shell shows what is stored and found.
  static AccountPage build(const MakeChild& make_child, const Ids& ids);
  // Shows or hides every control of the page.
  void show(bool shown) const;

  HWND state_label = nullptr;
  HWND state = nullptr;
  HWND sign_out_button = nullptr;
  HWND firefox_label = nullptr;
  HWND firefox_choice = nullptr;
  HWND firefox_button = nullptr;
  HWND import_button = nullptr;
  HWND paste_label = nullptr;
  HWND paste_box = nullptr;
  HWND paste_sign_in_button = nullptr;
  HWND message = nullptr;
  HWND chrome_edge_note = nullptr;
};

}  // namespace torvane::win32
