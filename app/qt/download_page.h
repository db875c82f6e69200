// SPDX-License-Identifier: MIT
#pragma once

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace torvane::app {

// The download page's controls: the folder box with its chooser button, the quality choice,
// the stop and open-folder buttons and the task list. They stand in the tab control, placed
// from its corner as the result list is, and show only while their page is the current one.
struct DownloadPage {
  static constexpr int kPageIndex = 1;  // second, after the result list's page

  // Adds the page to `tabs` (after the pages already there) and builds its controls; the
  // current page stays what it was.
  static DownloadPage build(QTabWidget& tabs);

  QWidget* controls = nullptr;  // holds every control below
  QLineEdit* folder_box = nullptr;
  QPushButton* browse_button = nullptr;
  QComboBox* quality_choice = nullptr;
  QPushButton* stop_button = nullptr;
  QPushButton* open_folder_button = nullptr;
  QTableWidget* task_list = nullptr;
};

}  // namespace torvane::app
