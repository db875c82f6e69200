// SPDX-License-Identifier: MIT
#include "app/qt/download_page_view.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>

#include "app/qt/qt_text.h"
#include "app/qt/task_progress_delegate.h"
#include "app/shell/window_texts.h"

namespace torvane::app {
namespace {

// Selectable and enabled but without Qt::ItemIsEditable, in line with the list's NoEditTriggers.
QTableWidgetItem* new_item(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

// The item of an existing row, or nullptr.
QTableWidgetItem* item_at(const QTableWidget* list, int row, int column) {
  // A row that is out of range gives nullptr, so callers skip updates for rows that were never
  // added.
  return row >= 0 && row < list->rowCount() ? list->item(row, column) : nullptr;
}

void set_text(QTableWidgetItem* item, const text::Text& text) {
  // An item compares before it signals: a value that stays the same repaints nothing.
  item->setText(to_qstring(text));
}

}  // namespace

int DownloadPageView::add_download_rows(std::span<const DownloadRowTexts> rows) {
  QTableWidget* list = window_.download_page().task_list;
  // New rows go after the existing ones. With 3 rows present, adding 2 fills rows 3 and 4 and
  // returns 3, and each entry's row is that first index plus its position in `rows`.
  const int first = list->rowCount();
  list->setRowCount(first + static_cast<int>(rows.size()));
  int row = first;
  for (const DownloadRowTexts& texts : rows) {
    list->setItem(row, window_texts::kTaskNameColumn, new_item(to_qstring(texts.name)));
    list->setItem(row, window_texts::kTaskQualityColumn, new_item(to_qstring(texts.quality)));
    // Size, progress, speed and state start empty; set_row_progress and set_row_state fill them
    // later.
    list->setItem(row, window_texts::kTaskSizeColumn, new_item(QString()));
    list->setItem(row, window_texts::kTaskProgressColumn, new_item(QString()));
    list->setItem(row, window_texts::kTaskSpeedColumn, new_item(QString()));
    list->setItem(row, window_texts::kTaskStateColumn, new_item(QString()));
    ++row;
  }
  return first;
}

void DownloadPageView::set_row_progress(int row, const DownloadRowProgress& progress) {
  const QTableWidget* list = window_.download_page().task_list;
  QTableWidgetItem* bar = item_at(list, row, window_texts::kTaskProgressColumn);
  // Only the progress item is checked; the row's other items exist because add_download_rows fills
  // every column of each row it adds.
  if (bar == nullptr) return;
  set_text(list->item(row, window_texts::kTaskSizeColumn), progress.size);
  set_text(bar, progress.progress);
  // Values outside the range are pulled in: anything above kFull is stored as kFull and any
  // negative value as 0.
  bar->setData(TaskProgressDelegate::kPermilleRole,
               std::clamp(progress.permille, 0, TaskProgressDelegate::kFull));
  set_text(list->item(row, window_texts::kTaskSpeedColumn), progress.speed);
}

void DownloadPageView::set_row_state(int row, const text::Text& state) {
  if (QTableWidgetItem* item =
          item_at(window_.download_page().task_list, row, window_texts::kTaskStateColumn)) {
    set_text(item, state);
  }
}

void DownloadPageView::show_download_page() {
  window_.tabs()->setCurrentIndex(DownloadPage::kPageIndex);
}

std::string DownloadPageView::download_folder() {
  // QString::toStdString gives UTF-8, so a folder with Chinese characters reaches the shell as
  // UTF-8 bytes.
  return window_.download_page().folder_box->text().toStdString();
}

int DownloadPageView::quality_choice() {
  // The index follows course::kQualityTable's order; it is -1 only while the choice has no current
  // item.
  return window_.download_page().quality_choice->currentIndex();
}

}  // namespace torvane::app
