// SPDX-License-Identifier: MIT
#include "app/shell/download_texts.h"

#include <cstdio>
#include <string>

#include "text/codepage.h"

namespace torvane::app {

namespace {

std::string one_decimal(double value, const char* space, const char* unit) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f%s%s", value, space, unit);
  return buffer;
}

// `space` goes between the number and the unit: the list has room for one, the status line not.
std::string byte_count_utf8(std::uint64_t bytes, const char* space = " ") {
  constexpr double kKiB = 1024.0;
  const auto value = static_cast<double>(bytes);
  // Below 1024 the count is whole bytes with no decimal: 512 gives "512 B".
  if (bytes < 1024) return std::to_string(bytes) + space + "B";
  // The 51.2 margin moves to MB once one decimal would show 1024.0 KB: 1048520 bytes stays "1023.9
  // KB", while 1048525 becomes "1.0 MB".
  if (value < kKiB * 1024 - 51.2) return one_decimal(value / kKiB, space, "KB");
  if (value < kKiB * kKiB * 1024 - kKiB * 51.2) {
    return one_decimal(value / (kKiB * kKiB), space, "MB");
  }
  // GB is the top unit, so very large counts show as thousands of GB.
  return one_decimal(value / (kKiB * kKiB * kKiB), space, "GB");
}

std::string duration_utf8(std::uint64_t seconds) {
  const std::uint64_t hours = seconds / 3600;
  // Minutes wrap at 60 but hours do not wrap at days, so 90000 seconds gives "25:00:00".
  const std::uint64_t minutes = seconds / 60 % 60;
  const std::uint64_t rest = seconds % 60;
  char buffer[48];
  if (hours > 0) {
    std::snprintf(buffer, sizeof buffer, "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(hours), static_cast<unsigned long long>(minutes),
                  static_cast<unsigned long long>(rest));
  } else {
    std::snprintf(buffer, sizeof buffer, "%llu:%02llu", static_cast<unsigned long long>(minutes),
                  static_cast<unsigned long long>(rest));
  }
  return buffer;
}

std::string percent_utf8(int permille) {
  // Out-of-range permille is clamped to 0 or 100; otherwise it is divided down, so 999 shows
  // "99%".
  return std::to_string(permille < 0 ? 0 : permille > 1000 ? 100 : permille / 10) + "%";
}

}  // namespace

text::Text byte_count_text(std::uint64_t bytes) {
  return text::utf8_to_gbk(byte_count_utf8(bytes));
}

text::Text speed_text(double bytes_per_second) {
  // Negative rates show as 0 B/s, and the cast drops any fraction of a byte.
  const double rate = bytes_per_second > 0 ? bytes_per_second : 0;
  return text::utf8_to_gbk(byte_count_utf8(static_cast<std::uint64_t>(rate)) + "/s");
}

text::Text percent_text(int permille) { return text::utf8_to_gbk(percent_utf8(permille)); }

text::Text duration_text(std::uint64_t seconds) {
  return text::utf8_to_gbk(duration_utf8(seconds));
}

text::Text row_state_text(RowState state, std::string_view reason_utf8) {
  switch (state) {
    case RowState::waiting:
      return text::utf8_to_gbk("等待");
    case RowState::downloading:
      return text::utf8_to_gbk("下载中");
    case RowState::completed:
      return text::utf8_to_gbk("已完成");
    case RowState::skipped:
      return text::utf8_to_gbk("已跳过");
    case RowState::stopped:
      return text::utf8_to_gbk("已停止");
    case RowState::busy:
      return text::utf8_to_gbk("其他进程正在下载");
    // Failed, and any value outside the cases above, fall through to the failure text with the
    // reason appended.
    case RowState::failed:
      break;
  }
  return text::utf8_to_gbk("失败：" + std::string(reason_utf8));
}

text::Text run_progress_line(const RunProgress& progress) {
  std::string line =
      "下载 " + std::to_string(progress.files_done) + "/" + std::to_string(progress.files);
  if (progress.permille) line += " " + percent_utf8(*progress.permille);
  // Speed is left out at zero, and it is printed without the space before the unit to keep the
  // line short.
  if (progress.bytes_per_second > 0) {
    line += " " + byte_count_utf8(static_cast<std::uint64_t>(progress.bytes_per_second), "") + "/s";
  }
  // A time left of 0 is still shown, as "0:00"; only an empty value drops it.
  if (progress.seconds_left) line += " 剩" + duration_utf8(*progress.seconds_left);
  return text::utf8_to_gbk(line);
}

text::Text run_summary_line(const RunCounts& counts) {
  std::string line = "下载结束 保存" + std::to_string(counts.saved) + " 跳过" +
                     std::to_string(counts.skipped) + " 失败" + std::to_string(counts.failed);
  // Saved, skipped and failed always appear, even at 0; stopped appears only when some were.
  if (counts.stopped > 0) line += " 停止" + std::to_string(counts.stopped);
  return text::utf8_to_gbk(line);
}

}  // namespace torvane::app
