// SPDX-License-Identifier: MIT
#include "app/win32/download_page_view.h"

#include <algorithm>

#include "app/shell/window_texts.h"
#include "app/win32/controls.h"
#include "app/win32/wide_text.h"

namespace torvane::win32 {

int DownloadPageView::add_download_rows(std::span<const app::DownloadRowTexts> rows) {
  ReportList& list = window_.task_list();
  // The control hears of every new row once.
  const ReportList::Batch batch(list);
  // The first new row's index is the count before appending. With 3 rows and two added, the new
  // rows are 3 and 4 and 3 is returned; an empty span adds nothing and returns the count.
  const int first = list.row_count();
  for (const app::DownloadRowTexts& texts : rows) {
    const int row = list.append_row(wide(texts.name));
    list.set_cell(row, app::window_texts::kTaskQualityColumn, wide(texts.quality));
  }
  return first;
}

void DownloadPageView::set_row_progress(int row, const app::DownloadRowProgress& progress) {
  ReportList& list = window_.task_list();
  // A row the list does not have is ignored before any cell changes.
  if (!list.has_cell(row, app::window_texts::kTaskProgressColumn)) return;
  const ReportList::Batch batch(list);
  list.set_cell(row, app::window_texts::kTaskSizeColumn, wide(progress.size));
  list.set_cell(row, app::window_texts::kTaskProgressColumn, wide(progress.progress));
  // The bar's value is held within 0..kFull, so -5 draws an empty bar and anything above kFull
  // draws a full one.
  list.set_row_value(row, std::clamp(progress.permille, 0, TaskProgressCell::kFull));
  list.set_cell(row, app::window_texts::kTaskSpeedColumn, wide(progress.speed));
}

void DownloadPageView::set_row_state(int row, const text::Text& state) {
  window_.task_list().set_cell(row, app::window_texts::kTaskStateColumn, wide(state));
}

void DownloadPageView::show_download_page() { window_.show_page(DownloadPage::kPageIndex); }

std::string DownloadPageView::download_folder() {
  return utf8_from_wide(window_text(window_.download_page().folder_box));
}

int DownloadPageView::quality_choice() {
  const auto choice = SendMessageW(window_.download_page().quality_choice, CB_GETCURSEL, 0, 0);
  // With nothing chosen, the default choice is reported, the same one load_into would select.
  return choice == CB_ERR ? app::window_texts::kDefaultQualityChoice : static_cast<int>(choice);
}

}  // namespace torvane::win32
