// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <string>

#include "text/text_types.h"

namespace torvane::app {

// A new row of the download page's task list: the lesson's name and the quality fetched, GBK.
// Its other columns start empty; the shell sets its state at once.
struct DownloadRowTexts {
  text::Text name;
  text::Text quality;
};

// What a row's transfer has done so far, as the list shows it (GBK).
struct DownloadRowProgress {
  text::Text size;      // "12.5 MB"; empty while unknown
  int permille = 0;     // how much of the bar is drawn, 0 to 1000
  text::Text progress;  // the bar's text, "45%"; empty while unknown
  text::Text speed;     // "1.2 MB/s"; empty while the row is not transferring
};

// The download page of a main window, as the shell reaches it: the task list (columns 课程名,
// 清晰度, 大小, 进度, 速度, 状态), the folder box and the quality choice. Every call is made on
// the window's thread. Rows count from 0; a call for a row that does not exist changes nothing.
// A window keeps the rows itself and draws only those in sight.
class DownloadView {
 public:
  virtual ~DownloadView() = default;

  // Appends rows; gives the index of the first one.
  virtual int add_download_rows(std::span<const DownloadRowTexts> rows) = 0;
  // The size, progress and speed columns of a row.
  virtual void set_row_progress(int row, const DownloadRowProgress& progress) = 0;
  // The state column of a row: "等待", "下载中", "已完成", "已跳过", "已停止", or "失败：" and the
  // reason.
  virtual void set_row_state(int row, const text::Text& state) = 0;

  // Brings the download page to the front of the tab control.
  virtual void show_download_page() = 0;
  // The folder box's text, UTF-8 (a folder's name may hold characters GBK has not).
  virtual std::string download_folder() = 0;
  // The quality choice's index in course::kAllQualities (the result list's address order).
  virtual int quality_choice() = 0;
};

}  // namespace torvane::app
