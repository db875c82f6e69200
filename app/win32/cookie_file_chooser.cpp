// SPDX-License-Identifier: MIT
#include "app/win32/cookie_file_chooser.h"

#include <commdlg.h>

#include <vector>

#include "app/shell/window_texts.h"
#include "app/win32/wide_text.h"

namespace torvane::win32 {

std::wstring choose_cookie_file(HWND owner) {
  // Pairs of a name and a pattern, each ended by a zero, the list by a second one.
  std::wstring filter;
  for (const char* part : {"cookies.txt (*.txt)", "*.txt", "所有文件 (*.*)", "*.*"}) {
    filter += wide_from_utf8(part);
    filter += L'\0';
  }
  // Room for a long path, beyond MAX_PATH.
  std::vector<wchar_t> path(32768, L'\0');
  const std::wstring title = wide_from_utf8(app::window_texts::kImportButton);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = static_cast<DWORD>(path.size());
  dialog.lpstrTitle = title.c_str();
  // The program's current folder stays where it was whatever folder the user opens.
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                 OFN_NOCHANGEDIR | OFN_DONTADDTORECENT;
  if (!GetOpenFileNameW(&dialog)) return {};  // cancelled, or the dialog could not open
  return path.data();
}

}  // namespace torvane::win32
