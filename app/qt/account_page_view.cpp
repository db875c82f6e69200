// SPDX-License-Identifier: MIT
#include "app/qt/account_page_view.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

namespace torvane::app {

void AccountPageView::show_account(const AccountTexts& texts) {
  const AccountPage& page = window_.account_page();
  // Both lines are narrow: the whole of a long text shows when the pointer rests on it.
  const QString state = QString::fromStdString(texts.state);
  page.state->setText(state);
  page.state->setToolTip(state);
  const QString message = QString::fromStdString(texts.message);
  page.message->setText(message);
  page.message->setToolTip(message);
  page.sign_out_button->setEnabled(texts.signed_in);

  QStringList profiles;
  for (const std::string& profile : texts.firefox_profiles) {
    profiles << QString::fromStdString(profile);
  }
  page.firefox_choice->clear();
  page.firefox_choice->addItems(profiles);
  page.firefox_choice->setCurrentIndex(profiles.isEmpty() ? -1 : 0);
  page.firefox_button->setEnabled(!profiles.isEmpty());
}

void AccountPageView::clear_pasted_text() {
  // Cleared, not undoable: the pasted cookies leave the box's undo history too.
  QPlainTextEdit* box = window_.account_page().paste_box;
  box->clear();
  box->document()->clearUndoRedoStacks();
}

}  // namespace torvane::app
