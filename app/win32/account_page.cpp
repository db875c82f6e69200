// SPDX-License-Identifier: MIT
#include "app/win32/account_page.h"

#include <commctrl.h>

namespace torvane::win32 {
namespace {

namespace texts = app::window_texts;

// A multi-line edit asks the message loop's dialog handling for every key, then turns Tab into a
// request its parent, not being a dialog, never answers, and Escape into closing its parent: the
// main window. The paste box leaves those two keys to the dialog handling, so Tab moves on as
// from any other control and Escape closes nothing.
LRESULT CALLBACK paste_box_keys(HWND box, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                DWORD_PTR) {
  if (message == WM_NCDESTROY) RemoveWindowSubclass(box, &paste_box_keys, id);
  LRESULT code = DefSubclassProc(box, message, wparam, lparam);
  if (message == WM_GETDLGCODE && lparam != 0) {
    const MSG& key = *reinterpret_cast<const MSG*>(lparam);
    if (key.message == WM_KEYDOWN && (key.wParam == VK_TAB || key.wParam == VK_ESCAPE)) {
      code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
    }
  }
  return code;
}

}  // namespace

AccountPage AccountPage::build(const MakeChild& make_child, const Ids& ids) {
  AccountPage page;
  // Made in the order Tab visits them; the labels take no focus.
  page.state_label = make_child(0, L"STATIC", texts::kAccountStateLabel, SS_LEFT,
                                texts::kAccountStateLabelBox, ids.state_label);
  // The state wraps onto its second line; the message line is one line, and what does not fit
  // there ends in an ellipsis instead of a half-hidden second line.
  constexpr DWORD kLineStyle = SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS;
  page.state =
      make_child(0, L"STATIC", "", SS_LEFT | SS_NOPREFIX, texts::kAccountStateBox, ids.state);
  page.sign_out_button =
      make_child(0, L"BUTTON", texts::kSignOutButton, WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON,
                 texts::kSignOutButtonBox, ids.sign_out_button);
  page.firefox_label = make_child(0, L"STATIC", texts::kFirefoxLabel, SS_LEFT,
                                  texts::kFirefoxLabelBox, ids.firefox_label);
  page.firefox_choice = make_child(0, WC_COMBOBOXW, "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                                   texts::kFirefoxChoiceBox, ids.firefox_choice);
  page.firefox_button =
      make_child(0, L"BUTTON", texts::kFirefoxButton, WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON,
                 texts::kFirefoxButtonBox, ids.firefox_button);
  page.import_button = make_child(0, L"BUTTON", texts::kImportButton, WS_TABSTOP | BS_PUSHBUTTON,
                                  texts::kImportButtonBox, ids.import_button);
  page.paste_label =
      make_child(0, L"STATIC", texts::kPasteLabel, SS_LEFT, texts::kPasteLabelBox, ids.paste_label);
  // Enter breaks the line here rather than pressing a default button: a pasted cookies.txt or
  // cURL command has several lines.
  constexpr DWORD kPasteStyle =
      WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
  page.paste_box =
      make_child(WS_EX_CLIENTEDGE, L"EDIT", "", kPasteStyle, texts::kPasteBoxBox, ids.paste_box);
  // A browser's request can carry far more cookies than the box's default limit holds.
  SendMessageW(page.paste_box, EM_SETLIMITTEXT, 0, 0);
  SetWindowSubclass(page.paste_box, &paste_box_keys, 0, 0);
  page.paste_sign_in_button =
      make_child(0, L"BUTTON", texts::kPasteSignInButton, WS_TABSTOP | BS_PUSHBUTTON,
                 texts::kPasteSignInButtonBox, ids.paste_sign_in_button);
  page.message = make_child(0, L"STATIC", "", kLineStyle, texts::kAccountMessageBox, ids.message);
  page.chrome_edge_note = make_child(0, L"STATIC", texts::kChromeEdgeNote, SS_LEFT | SS_NOPREFIX,
                                     texts::kChromeEdgeNoteBox, ids.chrome_edge_note);
  page.show(false);
  return page;
}

void AccountPage::show(bool shown) const {
  const int command = shown ? SW_SHOW : SW_HIDE;
  for (HWND control :
       {state_label, state, sign_out_button, firefox_label, firefox_choice, firefox_button,
        import_button, paste_label, paste_box, paste_sign_in_button, message, chrome_edge_note}) {
    if (control != nullptr) ShowWindow(control, command);
  }
}

}  // namespace torvane::win32
