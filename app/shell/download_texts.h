// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/text_types.h"

// The download page's and the status line's texts for the downloads, GBK.
namespace torvane::app {

// "512 B", "12.5 KB", "3.0 MB", "1.2 GB": binary units, one decimal above bytes.
text::Text byte_count_text(std::uint64_t bytes);
// A byte count per second: "1.2 MB/s".
text::Text speed_text(double bytes_per_second);
// "45%" for 450 permille; rounded down, so 100% only when complete.
text::Text percent_text(int permille);
// "0:42", "12:05", "1:02:03".
text::Text duration_text(std::uint64_t seconds);

// How a row of the task list stands.
enum class RowState { waiting, downloading, completed, skipped, stopped, failed, busy };
// "等待", "下载中", "已完成", "已跳过", "已停止", or "失败：" and the reason (UTF-8).
text::Text row_state_text(RowState state, std::string_view reason_utf8 = {});

// The whole run while it goes, short enough for the status line's part: "下载 3/20 45%
// 2.3MB/s 剩0:42" (files done of all, percent, speed, time left). The percent is left out while
// no size is known, and the time left while nothing is coming in.
struct RunProgress {
  int files_done = 0;
  int files = 0;
  std::optional<int> permille;
  double bytes_per_second = 0;
  std::optional<std::uint64_t> seconds_left;
};
text::Text run_progress_line(const RunProgress& progress);

// How the run ended: "下载结束 保存18 跳过1 失败1" (files saved, skipped as complete already,
// failed), with " 停止N" when some were stopped.
struct RunCounts {
  int saved = 0;
  int skipped = 0;
  int failed = 0;
  int stopped = 0;
};
text::Text run_summary_line(const RunCounts& counts);

}  // namespace torvane::app
