// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/win32/download_page.h"

namespace torvane::win32 {

// The download page's "浏览..." and "打开文件夹": the system's folder chooser and file manager,
// reached through the two functions below so tests can stand in for them.
class FolderButtons {
 public:
  // Asks the user for a folder, starting at `start`; empty when the user cancels.
  using ChooseFolder = std::function<std::wstring(HWND owner, const std::wstring& start)>;
  // Shows a folder in the file manager.
  using ShowFolder = std::function<void(const std::wstring& folder)>;

  FolderButtons(HWND owner, const DownloadPage& page);

  // A chosen folder replaces the box's text; a cancelled choice leaves it.
  void browse() const;
  // Makes the box's folder, with any folders above it that are missing, and opens it.
  void open_folder() const;

  ChooseFolder choose_folder;
  ShowFolder show_folder;

 private:
  HWND owner_;
  const DownloadPage& page_;
};

}  // namespace torvane::win32
