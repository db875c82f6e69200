// SPDX-License-Identifier: MIT
#pragma once

#include <QMainWindow>

#include "app/qt/account_page.h"
#include "app/qt/download_page.h"
#include "app/shell/window_texts.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace torvane::app {

// The main window's frame, controls and menus in their starting state. It does nothing by
// itself: the shell connects its signals to the commands.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kColumnCount = window_texts::kColumnCount;
  static constexpr QSize kOuterSize{window_texts::kOuterWidth, window_texts::kOuterHeight};

  MainWindow();

  QLineEdit* address_box() const { return address_box_; }
  QPushButton* parse_button() const { return parse_button_; }
  QTableWidget* result_list() const { return result_list_; }
  QTabWidget* tabs() const { return tabs_; }
  const DownloadPage& download_page() const { return download_page_; }
  const AccountPage& account_page() const { return account_page_; }
  QLabel* status_part(int part) const;
  QMenu* list_menu() const { return list_menu_; }
  // The actions of the right-click menu, in the order of list_menu_items().
  const QList<QAction*>& list_actions() const { return list_actions_; }
  QAction* about_action() const { return about_action_; }

  // Shows the window with the outer size above, centred on its screen.
  void show_centred() { show(); }

 signals:
  // A right click in the list, at this point on the screen.
  void list_menu_requested(const QPoint& global_position);
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_controls();
  void build_result_list(QWidget* tabs);
  void build_status_line();
  void build_menus();

  QLineEdit* address_box_ = nullptr;
  QPushButton* parse_button_ = nullptr;
  QTableWidget* result_list_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  DownloadPage download_page_;
  AccountPage account_page_;
  QLabel* status_parts_[2] = {nullptr, nullptr};
  QMenu* list_menu_ = nullptr;
  QList<QAction*> list_actions_;
  QAction* about_action_ = nullptr;
};

}  // namespace torvane::app
