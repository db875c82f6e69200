// SPDX-License-Identifier: MIT
#pragma once

#include "app/qt/main_window.h"
#include "app/shell/download_view.h"

namespace torvane::app {

// The Qt main window's download page as the shell sees it (see DownloadView), on the window's
// thread only. The task list keeps the rows: changing a row sets only that row's items, and a
// QTableWidget item's change repaints that cell alone, and only while it is in sight.
class DownloadPageView final : public DownloadView {
 public:
  explicit DownloadPageView(MainWindow& window) : window_(window) {}

  int add_download_rows(std::span<const DownloadRowTexts> rows) override;
  void set_row_progress(int row, const DownloadRowProgress& progress) override;
  void set_row_state(int row, const text::Text& state) override;

  void show_download_page() override;
  std::string download_folder() override;
  int quality_choice() override;

 private:
  MainWindow& window_;
};

}  // namespace torvane::app
