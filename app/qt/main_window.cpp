// SPDX-License-Identifier: MIT
#include "app/qt/main_window.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>

#include "app/qt/outer_size.h"
#include "app/qt/window_boxes.h"
#include "app/shell/list_menu_items.h"
#include "app/shell/window_texts.h"

namespace torvane::app {
// Builds the controls, the status line and the menus in that order, then hands the window to an
// OuterSizeKeeper.
MainWindow::MainWindow() {
  setWindowTitle(utf8(window_texts::kCaption));
  // A fixed frame with a system menu and a minimise button, never maximised.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  build_controls();
  build_status_line();
  build_menus();
  // The keeper's QObject parent is this window, so the bare new is freed with the window; its
  // constructor also fixes the window's size.
  new OuterSizeKeeper(*this, kOuterSize);
}

void MainWindow::build_controls() {
  // All of the window's own controls sit on this central widget, and their box_rect positions
  // count from its corner.
  auto* client = new QWidget(this);
  client->setObjectName(utf8("client"));
  setCentralWidget(client);

  auto* label = new QLabel(utf8(window_texts::kAddressLabel), client);
  label->setObjectName(utf8("标签1"));
  label->setGeometry(box_rect(window_texts::kAddressLabelBox));

  address_box_ = new QLineEdit(client);
  address_box_->setObjectName(utf8("编辑框_视频地址"));
  address_box_->setGeometry(box_rect(window_texts::kAddressBoxBox));
  // Locked until the start-up check has read the announcement page.
  address_box_->setEnabled(false);

  parse_button_ = new QPushButton(utf8(window_texts::kParseButton), client);
  parse_button_->setObjectName(utf8("按钮_解析"));
  parse_button_->setGeometry(box_rect(window_texts::kParseButtonBox));

  tabs_ = new QTabWidget(client);
  tabs_->setObjectName(utf8("选择夹1"));
  tabs_->setGeometry(box_rect(window_texts::kTabsBox));
  auto* page = new QWidget();
  page->setObjectName(utf8(window_texts::kTabPage));
  tabs_->addTab(page, utf8(window_texts::kTabPage));
  // The list's place on the page counts from the tab control's corner, as the Win32 window's
  // does, not from the top of the page below the tabs: it is the tab control's child, above
  // the pages. So are the other pages' controls; each set shows with its own page.
  build_result_list(tabs_);
  // The order of these calls sets the page indices: the result list's page is 0, and
  // DownloadPage::kPageIndex and AccountPage::kPageIndex must match the order in which their pages
  // are added.
  download_page_ = DownloadPage::build(*tabs_);
  account_page_ = AccountPage::build(*tabs_);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    // Only one set of controls is visible at a time, since each set is a child of the tab control
    // rather than of its page.
    result_list_->setVisible(index == 0);
    download_page_.controls->setVisible(index == DownloadPage::kPageIndex);
    account_page_.controls->setVisible(index == AccountPage::kPageIndex);
  });

  // The tab order runs from the address box to the parse button and then to the result list.
  setTabOrder(address_box_, parse_button_);
  setTabOrder(parse_button_, result_list_);
}

void MainWindow::build_result_list(QWidget* tabs) {
  result_list_ = new QTableWidget(0, kColumnCount, tabs);
  result_list_->setObjectName(utf8("超级列表框_批量解析列表"));
  result_list_->setGeometry(box_rect(window_texts::kResultListBox));
  result_list_->setFrameShape(QFrame::StyledPanel);
  result_list_->setFrameShadow(QFrame::Sunken);
  result_list_->setShowGrid(true);
  result_list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  result_list_->setSelectionMode(QAbstractItemView::SingleSelection);
  result_list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  result_list_->setSortingEnabled(false);
  result_list_->setWordWrap(false);
  // With CustomContextMenu, the list emits customContextMenuRequested instead of opening a
  // built-in menu; the handler below passes the point on.
  result_list_->setContextMenuPolicy(Qt::CustomContextMenu);
  result_list_->verticalHeader()->hide();
  result_list_->verticalHeader()->setDefaultSectionSize(20);
  QHeaderView* header = result_list_->horizontalHeader();
  header->setSectionsClickable(false);
  header->setSortIndicatorShown(false);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int column = 0; column < kColumnCount; ++column) {
    const window_texts::ListColumn& list_column = window_texts::kListColumns[column];
    auto* title = new QTableWidgetItem(utf8(list_column.title));
    title->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    result_list_->setHorizontalHeaderItem(column, title);
    result_list_->setColumnWidth(column, list_column.width);
  }
  QPalette colours = result_list_->palette();
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  result_list_->setPalette(colours);
  connect(result_list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The point arrives in the viewport's coordinates, below the header, and is mapped to the
    // screen before it is emitted.
    emit list_menu_requested(result_list_->viewport()->mapToGlobal(at));
  });
}

void MainWindow::build_status_line() {
  auto* bar = new QStatusBar(this);
  bar->setObjectName(utf8("状态条_提示"));
  bar->setSizeGripEnabled(false);
  // The status line has two parts, each a QLabel kept in status_parts_ for status_part() to
  // return.
  for (int part = 0; part < 2; ++part) {
    auto* label = new QLabel(utf8(window_texts::kInitialStatus[part]), bar);
    label->setObjectName(QStringLiteral("part%1").arg(part));
    // Two parts of 250 pixels; the second is cut at the window's edge, as a status bar is.
    label->setMinimumWidth(part == 0 ? window_texts::kStatusPartWidth : 0);
    label->setMaximumWidth(window_texts::kStatusPartWidth);
    bar->addWidget(label, part == 0 ? 0 : 1);
    status_parts_[part] = label;
  }
  setStatusBar(bar);
}

void MainWindow::build_menus() {
  QMenu* menu = menuBar()->addMenu(utf8(window_texts::kMenu));
  menu->setObjectName(utf8(window_texts::kMenu));
  about_action_ = menu->addAction(utf8(window_texts::kAboutItem));
  about_action_->setObjectName(utf8(window_texts::kAboutItem));

  // Never in the menu bar: it only pops up over the result list.
  list_menu_ = new QMenu(utf8(window_texts::kListMenu), this);
  list_menu_->setObjectName(utf8(window_texts::kListMenu));
  // Consecutive items with the same submenu pointer share one submenu. Titles are compared by
  // pointer, not by text, so a title that comes back after a different one opens a second submenu.
  QMenu* submenu = nullptr;
  const char* submenu_title = nullptr;
  for (const ListMenuItem& item : list_menu_items()) {
    QMenu* owner = list_menu_;
    if (item.submenu_utf8 != nullptr) {
      if (submenu_title != item.submenu_utf8) {
        submenu_title = item.submenu_utf8;
        submenu = list_menu_->addMenu(utf8(item.submenu_utf8));
        submenu->setObjectName(utf8(item.submenu_utf8));
      }
      owner = submenu;
    }
    QAction* action = owner->addAction(utf8(item.text_utf8));
    action->setObjectName(utf8(item.text_utf8));
    // Items in submenus are appended too, so list_actions_ holds every item in list_menu_items()
    // order.
    list_actions_.append(action);
  }
}

QLabel* MainWindow::status_part(int part) const {
  // Only parts 0 and 1 exist; any other number gives nullptr.
  return part == 0 || part == 1 ? status_parts_[part] : nullptr;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The base handler accepts the event, but an event filter may still have ignored it; closed is
  // emitted only for an accepted close.
  QMainWindow::closeEvent(event);
  if (event->isAccepted()) emit closed();
}

}  // namespace torvane::app
