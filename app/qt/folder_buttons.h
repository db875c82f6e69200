// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

#include "app/qt/download_page.h"

namespace torvane::app {

// The download page's "浏览..." and "打开文件夹": the platform's folder chooser and file
// manager, reached through the two functions below so tests can stand in for them.
class FolderButtons {
 public:
  // Asks the user for a folder, starting at `start`; empty when the user cancels.
  using ChooseFolder = std::function<QString(QWidget* parent, const QString& start)>;
  // Shows a folder in the file manager.
  using OpenFolder = std::function<void(const QUrl& folder)>;

  // Connects the page's two buttons; `parent` owns the chooser while it is open.
  FolderButtons(QWidget& parent, const DownloadPage& page);

  // A chosen folder replaces the box's text; a cancelled choice leaves it.
  void browse();
  // Makes the box's folder, with any folders above it that are missing, and opens it.
  void open_folder();

  ChooseFolder choose_folder;
  OpenFolder show_folder;

 private:
  QWidget& parent_;
  const DownloadPage& page_;
};

}  // namespace torvane::app
