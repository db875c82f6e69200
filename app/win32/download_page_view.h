// SPDX-License-Identifier: MIT
#pragma once

#include "app/shell/download_view.h"
#include "app/win32/main_window.h"

namespace torvane::win32 {

// The Win32 main window's download page as the shell sees it (see DownloadView), on the
// window's thread only. The rows live in the task list's ReportList: a change costs the same
// however long the list is, and only rows in sight are redrawn.
class DownloadPageView final : public app::DownloadView {
 public:
  explicit DownloadPageView(MainWindow& window) : window_(window) {}

  int add_download_rows(std::span<const app::DownloadRowTexts> rows) override;
  void set_row_progress(int row, const app::DownloadRowProgress& progress) override;
  void set_row_state(int row, const text::Text& state) override;

  void show_download_page() override;
  std::string download_folder() override;
  int quality_choice() override;

 private:
  MainWindow& window_;
};

}  // namespace torvane::win32
