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
#include "app/shell/window_texts.h"

namespace torvane::app {
namespace {

using text::Text;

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

bool has_cell(const QTableWidget* list, int row, int column) {
  return row >= 0 && row < list->rowCount() && column >= 0 && column < list->columnCount();
}

WindowControls controls_of(const MainWindow& window) {
  QTableWidget* list = window.result_list();
  WindowControls controls;
  controls.status_text = [&window](int part) {
    const QLabel* label = window.status_part(part);
    return label != nullptr ? to_text(label->text()) : Text();
  };
  controls.set_status_text = [&window](int part, const Text& text) {
    if (QLabel* label = window.status_part(part)) label->setText(to_qstring(text));
  };
  controls.set_address_box_enabled = [&window](bool enabled) {
    window.address_box()->setEnabled(enabled);
  };
  controls.row_count = [list] { return list->rowCount(); };
  controls.append_row = [list](const Text& first_column) {
    const int row = list->rowCount();
    list->insertRow(row);
    for (int column = 0; column < list->columnCount(); ++column) {
      list->setItem(row, column, new_cell(column));
    }
    list->item(row, 0)->setText(to_qstring(first_column));
    return row;
  };
  controls.cell = [list](int row, int column) {
    return has_cell(list, row, column) ? to_text(list->item(row, column)->text()) : Text();
  };
  controls.set_cell = [list](int row, int column, const Text& text) {
    if (has_cell(list, row, column)) list->item(row, column)->setText(to_qstring(text));
  };
  controls.check_state = [list](int row) {
    if (!has_cell(list, row, 0)) return -1;
    return list->item(row, 0)->checkState() == Qt::Checked ? 1 : 0;
  };
  controls.set_check_state = [list](int row, bool checked) {
    if (has_cell(list, row, 0)) {
      list->item(row, 0)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
  };
  controls.delete_all_rows = [list] { list->setRowCount(0); };
  controls.current_row = [list] {
    // The current row is the selected one; a focus cell without a selection does not count.
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
  };
  return controls;
}

}  // namespace

WindowView::WindowView(MainWindow& window, WindowThread& window_thread)
    : ControlsView(controls_of(window)), window_(window), window_thread_(window_thread) {}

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

}  // namespace torvane::app
