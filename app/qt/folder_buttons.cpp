// SPDX-License-Identifier: MIT
#include "app/qt/folder_buttons.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

namespace torvane::app {
namespace {

QString ask_for_folder(QWidget* parent, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, QString(), start);
}

void open_in_file_manager(const QUrl& folder) { QDesktopServices::openUrl(folder); }

}  // namespace

// Both function members start as the real dialog and file manager, and tests may replace them
// after construction. The lambdas capture `this` and live as long as `parent`, so this object must
// live at least as long.
FolderButtons::FolderButtons(QWidget& parent, const DownloadPage& page)
    : choose_folder(&ask_for_folder),
      show_folder(&open_in_file_manager),
      parent_(parent),
      page_(page) {
  QObject::connect(page.browse_button, &QPushButton::clicked, &parent, [this] { browse(); });
  QObject::connect(page.open_folder_button, &QPushButton::clicked, &parent,
                   [this] { open_folder(); });
}

void FolderButtons::browse() {
  const QString chosen = choose_folder(&parent_, page_.folder_box->text());
  // Native separators, so on Windows the box shows backslashes rather than the dialog's forward
  // slashes.
  if (!chosen.isEmpty()) page_.folder_box->setText(QDir::toNativeSeparators(chosen));
}

void FolderButtons::open_folder() {
  const QString folder = page_.folder_box->text();
  // An empty box does nothing: no folder is made and no file manager opens.
  if (folder.isEmpty()) return;
  // A folder that cannot be made is still handed on: the file manager says what is wrong.
  QDir().mkpath(folder);
  // absolutePath resolves a relative folder against the current working directory before it
  // becomes a file URL.
  show_folder(QUrl::fromLocalFile(QDir(folder).absolutePath()));
}

}  // namespace torvane::app
