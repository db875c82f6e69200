// SPDX-License-Identifier: MIT
#include "app/qt/account_buttons.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstddef>
#include <string_view>

#include "app/shell/window_texts.h"

namespace torvane::app {
namespace {

QString ask_for_cookie_file(QWidget* parent) {
  const QString filters = QString::fromUtf8("cookies.txt (*.txt);;所有文件 (*)");
  return QFileDialog::getOpenFileName(parent, QString::fromUtf8(window_texts::kImportButton),
                                      QString(), filters);
}

}  // namespace

AccountButtons::AccountButtons(QWidget& parent, const AccountPage& page, SignIn& sign_in)
    : choose_file(&ask_for_cookie_file), parent_(parent), page_(page), sign_in_(sign_in) {
  QObject::connect(page.paste_sign_in_button, &QPushButton::clicked, &parent,
                   [this] { sign_in_by_paste(); });
  QObject::connect(page.firefox_button, &QPushButton::clicked, &parent, [this] { read_firefox(); });
  QObject::connect(page.import_button, &QPushButton::clicked, &parent, [this] { import_file(); });
  QObject::connect(page.sign_out_button, &QPushButton::clicked, &parent, [this] { sign_out(); });
}

void AccountButtons::sign_in_by_paste() {
  const QByteArray text = page_.paste_box->toPlainText().toUtf8();
  sign_in_.sign_in_by_paste(
      std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

void AccountButtons::read_firefox() {
  const int profile = page_.firefox_choice->currentIndex();
  if (profile < 0) return;
  sign_in_.sign_in_from_firefox(static_cast<std::size_t>(profile));
}

void AccountButtons::import_file() {
  const QString chosen = choose_file(&parent_);
  if (chosen.isEmpty()) return;
  sign_in_.sign_in_from_file(QFileInfo(chosen).filesystemAbsoluteFilePath());
}

void AccountButtons::sign_out() { sign_in_.sign_out(); }

}  // namespace torvane::app
