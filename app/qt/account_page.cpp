// SPDX-License-Identifier: MIT
#include "app/qt/account_page.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/qt/window_boxes.h"
#include "app/shell/window_texts.h"

namespace torvane::app {
namespace {

namespace texts = window_texts;

// The smallest rectangle of the tab control that holds every control of the page.
QRect controls_rect() {
  return bounding_rect({texts::kAccountStateLabelBox, texts::kAccountStateBox,
                        texts::kSignOutButtonBox, texts::kFirefoxLabelBox, texts::kFirefoxButtonBox,
                        texts::kImportButtonBox, texts::kPasteLabelBox, texts::kPasteBoxBox,
                        texts::kPasteSignInButtonBox, texts::kAccountMessageBox,
                        texts::kChromeEdgeNoteBox}) |
         closed_choice_rect(texts::kFirefoxChoiceBox);
}

QLabel* new_label(const char* text, QWidget* parent) { return new QLabel(utf8(text), parent); }

QPlainTextEdit* new_paste_box(QWidget* parent) {
  auto* box = new QPlainTextEdit(parent);
  // A Cookie header is one long word: it wraps wherever the line is full.
  box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  return box;
}

}  // namespace

AccountPage AccountPage::build(QTabWidget& tabs) {
  auto* page = new QWidget();
  page->setObjectName(utf8(texts::kAccountTabPage));
  tabs.addTab(page, utf8(texts::kAccountTabPage));

  AccountPage built;
  // As on the download page: the holder is the tab control's child above the pages and covers
  // only the controls, so the tabs themselves stay clickable.
  const QRect holder = controls_rect();
  const QPoint origin = holder.topLeft();
  built.controls = new QWidget(&tabs);
  built.controls->setObjectName(QStringLiteral("account_controls"));
  built.controls->setGeometry(holder);

  QWidget* parent = built.controls;
  place(new_label(texts::kAccountStateLabel, parent), box_rect(texts::kAccountStateLabelBox),
        origin, "标签_状态");
  // Nothing is read before the shell starts: signed out until it shows the stored sign-in.
  built.state = new_label("未登录", parent);
  place(built.state, box_rect(texts::kAccountStateBox), origin, "标签_登录状态");
  built.state->setWordWrap(true);
  built.state->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  built.sign_out_button = new QPushButton(utf8(texts::kSignOutButton), parent);
  place(built.sign_out_button, box_rect(texts::kSignOutButtonBox), origin, "按钮_退出登录");
  built.sign_out_button->setEnabled(false);

  place(new_label(texts::kFirefoxLabel, parent), box_rect(texts::kFirefoxLabelBox), origin,
        "标签_Firefox");
  built.firefox_choice = new QComboBox(parent);
  place(built.firefox_choice, closed_choice_rect(texts::kFirefoxChoiceBox), origin,
        "组合框_Firefox配置");
  built.firefox_button = new QPushButton(utf8(texts::kFirefoxButton), parent);
  place(built.firefox_button, box_rect(texts::kFirefoxButtonBox), origin, "按钮_从Firefox读取");
  built.firefox_button->setEnabled(false);
  built.import_button = new QPushButton(utf8(texts::kImportButton), parent);
  place(built.import_button, box_rect(texts::kImportButtonBox), origin, "按钮_导入cookies");

  place(new_label(texts::kPasteLabel, parent), box_rect(texts::kPasteLabelBox), origin,
        "标签_粘贴");
  built.paste_box = new_paste_box(parent);
  place(built.paste_box, box_rect(texts::kPasteBoxBox), origin, "编辑框_粘贴");
  built.paste_sign_in_button = new QPushButton(utf8(texts::kPasteSignInButton), parent);
  place(built.paste_sign_in_button, box_rect(texts::kPasteSignInButtonBox), origin, "按钮_登录");
  built.message = new QLabel(parent);
  place(built.message, box_rect(texts::kAccountMessageBox), origin, "标签_账号消息");

  built.chrome_edge_note = new_label(texts::kChromeEdgeNote, parent);
  place(built.chrome_edge_note, box_rect(texts::kChromeEdgeNoteBox), origin, "标签_Chrome说明");
  built.chrome_edge_note->setWordWrap(true);
  built.chrome_edge_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  built.controls->setVisible(tabs.currentIndex() == kPageIndex);
  return built;
}

}  // namespace torvane::app
