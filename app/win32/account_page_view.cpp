// SPDX-License-Identifier: MIT
#include "app/win32/account_page_view.h"

#include <string>

#include "app/win32/wide_text.h"

namespace torvane::win32 {
namespace {

// A button that goes grey while it has the focus hands it on, so Tab and Enter keep working.
void enable(HWND control, bool enabled) {
  if (!enabled && GetFocus() == control) {
    if (HWND next = GetNextDlgTabItem(GetParent(control), control, FALSE); next != control) {
      SetFocus(next);
    }
  }
  EnableWindow(control, enabled ? TRUE : FALSE);
}

}  // namespace

void AccountPageView::show_account(const app::AccountTexts& texts) {
  const AccountPage& page = window_.account_page();
  SetWindowTextW(page.state, wide_from_utf8(texts.state).c_str());
  SetWindowTextW(page.message, wide_from_utf8(texts.message).c_str());
  enable(page.sign_out_button, texts.signed_in);

  SendMessageW(page.firefox_choice, CB_RESETCONTENT, 0, 0);
  for (const std::string& profile : texts.firefox_profiles) {
    SendMessageW(page.firefox_choice, CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(wide_from_utf8(profile).c_str()));
  }
  const bool any_profile = !texts.firefox_profiles.empty();
  if (any_profile) SendMessageW(page.firefox_choice, CB_SETCURSEL, 0, 0);
  enable(page.firefox_button, any_profile);
}

void AccountPageView::clear_pasted_text() {
  HWND box = window_.account_page().paste_box;
  SetWindowTextW(box, L"");
  // Nor may an undo bring the cookies back.
  SendMessageW(box, EM_EMPTYUNDOBUFFER, 0, 0);
}

}  // namespace torvane::win32
