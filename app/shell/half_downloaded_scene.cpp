// SPDX-License-Identifier: MIT
#include "app/shell/half_downloaded_scene.h"

#include <cstdint>
#include <vector>

#include "app/shell/download_rows.h"
#include "app/shell/download_texts.h"
#include "course/lesson_columns.h"
#include "text/codepage.h"

namespace torvane::app {

void show_half_downloaded_scene(ResultList& lessons, DownloadView& page, course::MainView& view) {
  constexpr int kDone = 4;
  constexpr std::uint64_t kMiB = 1024 * 1024;
  // Only the first five rows read these sizes, because rows past kDone stay waiting with size
  // unknown.
  const std::uint64_t sizes[] = {18 * kMiB, 23 * kMiB, 15 * kMiB, 26 * kMiB, 21 * kMiB};
  constexpr double kSpeed = 3.2 * kMiB;
  const int rows = lessons.row_count();
  const text::Text quality =
      text::utf8_to_gbk(course::quality_names(course::Quality::kMp4Shd).label_utf8);
  std::vector<DownloadRowTexts> tasks;
  for (int row = 0; row < rows; ++row)
    tasks.push_back({lessons.cell(row, course::kNameColumn), quality});
  // Tasks are appended after any rows already on the page, so each row below is offset by first.
  const int first = page.add_download_rows(tasks);
  for (int row = 0; row < rows; ++row) {
    RowStatus status;
    // Rows past kDone keep the default status, so their size, progress and speed columns stay
    // empty.
    if (row < kDone) {
      status.state = RowState::completed;
      status.size = status.done = sizes[row];
    } else if (row == kDone) {
      status.state = RowState::downloading;
      status.size = sizes[row];
      // Half of the fifth lesson is done, so its bar shows 50%.
      status.done = status.size / 2;
      status.speed = kSpeed;
    }
    page.set_row_progress(first + row, row_progress(status));
    page.set_row_state(first + row, row_state_text(status.state));
  }
  RunProgress run;
  run.files_done = kDone;
  run.files = rows;
  // The run's figures are fixed values for the picture, not derived from the rows above.
  run.permille = 520;
  run.bytes_per_second = kSpeed;
  run.seconds_left = 27;
  course::show_hint(view, run_progress_line(run));
  page.show_download_page();
}

}  // namespace torvane::app
