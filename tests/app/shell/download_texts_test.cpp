// SPDX-License-Identifier: MIT
#include "app/shell/download_texts.h"

#include "app/shell/download_rows.h"

#include <gtest/gtest.h>

#include "text/codepage.h"

namespace torvane::app {
namespace {

std::string utf8(const text::Text& gbk) { return text::gbk_to_utf8(gbk); }

TEST(DownloadTextsTest, ByteCountsUseBinaryUnitsAndNeverShow1024OfAUnit) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {1024 * 1024 - 1, "1.0 MB"},
      {5 * 1024 * 1024 + 512 * 1024, "5.5 MB"},
      {1024ULL * 1024 * 1024 - 1, "1.0 GB"},
      {5ULL * 1024 * 1024 * 1024 * 1024, "5120.0 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8(byte_count_text(c.bytes)), c.text) << c.bytes;
  EXPECT_EQ(utf8(speed_text(2.5 * 1024 * 1024)), "2.5 MB/s");
  EXPECT_EQ(utf8(speed_text(-3)), "0 B/s");
}

TEST(DownloadTextsTest, PercentIsRoundedDownAndDurationsGrowAnHourField) {
  EXPECT_EQ(utf8(percent_text(0)), "0%");
  EXPECT_EQ(utf8(percent_text(999)), "99%");
  EXPECT_EQ(utf8(percent_text(1000)), "100%");
  EXPECT_EQ(utf8(percent_text(5000)), "100%");
  EXPECT_EQ(utf8(duration_text(42)), "0:42");
  EXPECT_EQ(utf8(duration_text(725)), "12:05");
  EXPECT_EQ(utf8(duration_text(3723)), "1:02:03");
}

TEST(DownloadTextsTest, RowStatesAndRunLines) {
  EXPECT_EQ(utf8(row_state_text(RowState::waiting)), "等待");
  EXPECT_EQ(utf8(row_state_text(RowState::downloading)), "下载中");
  EXPECT_EQ(utf8(row_state_text(RowState::completed)), "已完成");
  EXPECT_EQ(utf8(row_state_text(RowState::skipped)), "已跳过");
  EXPECT_EQ(utf8(row_state_text(RowState::stopped)), "已停止");
  EXPECT_EQ(utf8(row_state_text(RowState::failed, "HTTP 404")), "失败：HTTP 404");

  RunProgress progress;
  progress.files_done = 3;
  progress.files = 20;
  EXPECT_EQ(utf8(run_progress_line(progress)), "下载 3/20");
  progress.permille = 456;
  progress.bytes_per_second = 2.3 * 1024 * 1024;
  progress.seconds_left = 42;
  EXPECT_EQ(utf8(run_progress_line(progress)), "下载 3/20 45% 2.3MB/s 剩0:42");

  EXPECT_EQ(utf8(run_summary_line({18, 1, 1, 0})), "下载结束 保存18 跳过1 失败1");
  EXPECT_EQ(utf8(run_summary_line({1, 0, 0, 2})), "下载结束 保存1 跳过0 失败0 停止2");
}

TEST(DownloadRowsTest, TheRunsPercentCountsUnknownSizesAsTheAverageAndLeavesOutFailures) {
  using S = RowState;
  const struct Case {
    const char* what;
    std::vector<RowStatus> rows;
    std::optional<int> permille;
    std::optional<std::uint64_t> seconds_left;
  } cases[] = {
      {"nothing known yet", {{S::waiting, {}, 0, 0, 0}, {S::downloading, {}, 0, 0, 0}}, {}, {}},
      {"one of two done, the other not begun",
       {{S::completed, {}, 100, 100, 0}, {S::waiting, {}, 0, 0, 0}},
       500,
       {}},
      {"halfway through both, 10 bytes a second",
       {{S::downloading, {}, 50, 100, 5}, {S::downloading, {}, 150, 300, 5}},
       500,
       20},
      {"failed and stopped rows count for nothing",
       {{S::completed, {}, 100, 100, 0},
        {S::failed, "x", 10, 100, 0},
        {S::stopped, {}, 30, 100, 0}},
       1000,
       {}},
      {"a file complete already, its size from the outcome",
       {{S::skipped, {}, 64, 64, 0}},
       1000,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunProgress progress = run_progress(c.rows);
    EXPECT_EQ(progress.files, static_cast<int>(c.rows.size()));
    EXPECT_EQ(progress.permille, c.permille);
    EXPECT_EQ(progress.seconds_left, c.seconds_left);
  }
  const std::vector<RowStatus> ended{
      {S::completed, {}, 1, 1, 0}, {S::skipped, {}, 1, 1, 0}, {S::skipped, {}, 1, 1, 0},
      {S::failed, {}, 0, 0, 0},    {S::stopped, {}, 0, 0, 0},
  };
  const RunCounts counts = run_counts(ended);
  EXPECT_EQ(counts.saved, 1);
  EXPECT_EQ(counts.skipped, 2);
  EXPECT_EQ(counts.failed, 1);
  EXPECT_EQ(counts.stopped, 1);
}

TEST(DownloadRowsTest, ARowShowsItsSizeAndBarOnceKnownAndItsSpeedOnlyWhileDownloading) {
  const DownloadRowProgress unknown = row_progress({RowState::downloading, {}, 500, 0, 100});
  EXPECT_TRUE(unknown.size.empty());
  EXPECT_TRUE(unknown.progress.empty());
  EXPECT_EQ(unknown.permille, 0);
  EXPECT_EQ(utf8(unknown.speed), "100 B/s");
  const DownloadRowProgress half = row_progress({RowState::downloading, {}, 1024, 2048, 0});
  EXPECT_EQ(utf8(half.size), "2.0 KB");
  EXPECT_EQ(half.permille, 500);
  EXPECT_EQ(utf8(half.progress), "50%");
  EXPECT_TRUE(row_progress({RowState::stopped, {}, 1024, 2048, 0}).speed.empty());
}

}  // namespace
}  // namespace torvane::app
