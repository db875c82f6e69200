// SPDX-License-Identifier: MIT
#include "app/qt/window_view.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>

#include "app/qt/qt_text.h"
#include "app/shell/end_process.h"
#include "app/shell/window_texts.h"

namespace torvane::app {
namespace {

QTableWidgetItem* new_cell(int column) {
  auto* item = new QTableWidgetItem();
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  if (column == 0) {
    // The row's check box sits in front of its first column; new rows start unchecked.
    flags |= Qt::ItemIsUserCheckable;
    item->setCheckState(Qt::Unchecked);
  }
  item->setFlags(flags);
  return item;
}

}  // namespace

WindowView::WindowView(MainWindow& window, WindowThread& window_thread)
    : window_(window), window_thread_(window_thread) {}

void WindowView::run_in_window(const std::function<void()>& update) {
  if (window_thread_.on_window_thread()) {
    update();
    return;
  }
  window_thread_.run([&] {
    hold_list_repaints();
    update();
  });
}

void WindowView::post_to_window(std::function<void()> update) {
  window_thread_.post([this, update = std::move(update)] {
    hold_list_repaints();
    update();
  });
}

void WindowView::hold_list_repaints() {
  // A worker writes thousands of cells a second; meanwhile the list is drawn at most once per
  // interval instead of after every write, which keeps the window's thread free for input.
  if (list_repaints_held_) return;
  list_repaints_held_ = true;
  QTableWidget* list = window_.result_list();
  list->setUpdatesEnabled(false);
  QTimer::singleShot(kListRepaintIntervalMs, list, [this, list] {
    list_repaints_held_ = false;
    list->setUpdatesEnabled(true);
  });
}

void WindowView::set_status_text(int part, const Text& text) {
  run_in_window([&] {
    if (QLabel* label = window_.status_part(part)) label->setText(to_qstring(text));
  });
}

WindowView::Text WindowView::status_text(int part) {
  Text text;
  run_in_window([&] {
    if (QLabel* label = window_.status_part(part)) text = to_text(label->text());
  });
  return text;
}

bool WindowView::has_cell(int row, int column) const {
  const QTableWidget* list = window_.result_list();
  return row >= 0 && row < list->rowCount() && column >= 0 && column < list->columnCount();
}

int WindowView::row_count() {
  int rows = 0;
  run_in_window([&] { rows = window_.result_list()->rowCount(); });
  return rows;
}

int WindowView::append_row(const Text& first_column) {
  int row = -1;
  run_in_window([&] {
    QTableWidget* list = window_.result_list();
    row = list->rowCount();
    list->insertRow(row);
    for (int column = 0; column < list->columnCount(); ++column) {
      list->setItem(row, column, new_cell(column));
    }
    list->item(row, 0)->setText(to_qstring(first_column));
  });
  return row;
}

void WindowView::set_cell(int row, int column, const Text& text) {
  run_in_window([&] {
    if (has_cell(row, column)) window_.result_list()->item(row, column)->setText(to_qstring(text));
  });
}

WindowView::Text WindowView::cell(int row, int column) {
  Text text;
  run_in_window([&] {
    if (has_cell(row, column)) text = to_text(window_.result_list()->item(row, column)->text());
  });
  return text;
}

int WindowView::check_state(int row) {
  int state = -1;
  run_in_window([&] {
    if (has_cell(row, 0)) {
      state = window_.result_list()->item(row, 0)->checkState() == Qt::Checked ? 1 : 0;
    }
  });
  return state;
}

void WindowView::set_check_state(int row, int state) {
  run_in_window([&] {
    if (has_cell(row, 0)) {
      window_.result_list()->item(row, 0)->setCheckState(state != 0 ? Qt::Checked : Qt::Unchecked);
    }
  });
}

void WindowView::delete_all_rows() {
  run_in_window([&] { window_.result_list()->setRowCount(0); });
}

int WindowView::current_row() {
  int row = -1;
  run_in_window([&] {
    // The current row is the selected one; a focus cell without a selection does not count.
    const QModelIndexList selected = window_.result_list()->selectionModel()->selectedRows();
    if (!selected.isEmpty()) row = selected.first().row();
  });
  return row;
}

void WindowView::set_address_box_enabled(bool enabled) {
  run_in_window([&] { window_.address_box()->setEnabled(enabled); });
}

void WindowView::show_message_box(const Text& message, const Text& title) {
  const auto make_box = [&] {
    const QString caption =
        title.empty() ? QString::fromUtf8(window_texts::kDefaultMessageTitle) : to_qstring(title);
    auto* box = new QMessageBox(QMessageBox::NoIcon, caption, to_qstring(message), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("message_box"));
    // Named here as well, so the button reads right even without Qt's translations.
    box->button(QMessageBox::Ok)->setText(QString::fromUtf8(window_texts::kMessageOk));
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
  };
  if (window_thread_.on_window_thread()) {
    make_box()->exec();
    return;
  }
  // No owner and not modal: the main window stays usable while the caller waits.
  window_thread_.run_until_done([&](std::function<void()> done) {
    QMessageBox* box = make_box();
    box->setWindowModality(Qt::NonModal);
    QObject::connect(box, &QDialog::finished, box, [done = std::move(done)] { done(); });
    box->show();
  });
}

void WindowView::open_in_browser(const Text& address) {
  if (address.empty()) return;
  run_in_window([&] { QDesktopServices::openUrl(QUrl(to_qstring(address), QUrl::TolerantMode)); });
}

void WindowView::end_process(int exit_code) { end_process_now(exit_code); }

}  // namespace torvane::app
