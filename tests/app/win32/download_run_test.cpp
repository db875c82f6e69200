// SPDX-License-Identifier: MIT
// Downloads started from the running Win32 window: a resolved demo course, "下载选中" from the
// list menu, the page's rows and the files the demo platform served.
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "app/shell/download_texts.h"
#include "app/win32/wide_text.h"
#include "tests/app/win32/window_test_support.h"
#include "tests/support/saved_lessons.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"
#include "tools/demo_video_bytes.h"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;
using win32::MainWindow;

constexpr std::uint64_t kVideoSize = 96 * 1024;
enum TaskColumn { kName, kQuality, kSize, kProgress, kSpeed, kState };

// A window with the demo course resolved, its download folder a fresh one.
class WindowDownloadRunTest : public ::testing::Test {
 protected:
  // `rate`: the platform's bytes per second for each transfer; 0 for no limit.
  void start(std::uint64_t rate = 0) {
    tools::DemoPlatformOptions options;
    options.video_size = kVideoSize;
    if (rate != 0) options.rate = rate;
    platform_ = std::make_unique<tools::DemoPlatform>(std::move(options));
    ASSERT_TRUE(platform_->listening()) << platform_->error();
    running_ = std::make_unique<TestShell>(
        course::BuildSettings{platform_->announcement_url(), platform_->platform_host()});
    running_->shell().start();
    running_->shell().wait_for_startup_check();
    const std::string page = platform_->course_page_url(tools::kDemoCourseId);
    SetWindowTextW(window().address_box(), wide(page.c_str()).c_str());
    running_->command(MainWindow::kParseButtonId);
    const text::Text parsed = gbk("软件提示：全部解析完成");
    ASSERT_TRUE(wait_until([&] { return running_->view().status_text(0) == parsed; }));
    running_->shell().wait_for_parse_workers();
    SetWindowTextW(window().download_page().folder_box, scratch_.path().wstring().c_str());
    download::DownloadSettings settings;
    settings.retries = 1;
    settings.retry_wait = std::chrono::milliseconds(10);
    settings.retry_wait_cap = std::chrono::milliseconds(10);
    running_->shell().program().downloads().set_download_settings(settings);
  }

  fs::path course_folder() const { return scratch_.path() / std::string(tools::kDemoCourseId); }
  MainWindow& window() { return running_->window(); }
  win32::ReportList& task_list() { return window().task_list(); }
  std::wstring state(int row) { return task_list().cell(row, kState); }

  // Through the list menu's last item, as a user starts it.
  void download_selected() { running_->command(list_item_command("下载选中")); }

  // Waits for every run to end and for the window to show how it ended.
  void wait_for_end(const app::RunCounts& counts) {
    running_->shell().wait_for_downloads();
    const text::Text expected = gbk("软件提示：") + app::run_summary_line(counts);
    EXPECT_TRUE(wait_until([&] { return running_->view().status_text(0) == expected; }))
        << running_->view().status_text(0);
  }

  fs::path saved_file(int row, const std::string& extension) const {
    return saved_lesson_file(course_folder(), row, extension);
  }

  // The platform's kind of the video a task list row fetches, by its quality column.
  std::string kind_of_task(int task) {
    const std::string quality = win32::utf8_from_wide(task_list().cell(task, kQuality));
    const std::string kind = video_kind_of_quality(quality);
    EXPECT_FALSE(kind.empty()) << quality;
    return kind;
  }

  std::string video_bytes(int row, const std::string& kind) {
    const std::wstring lesson_id = window().result_list().cell(row, 2);
    return tools::demo_video_bytes(
        tools::demo_video_seed(tools::kDemoCourseId, std::stoll(lesson_id), kind), 0, kVideoSize);
  }

  ScratchFolder scratch_;
  std::unique_ptr<tools::DemoPlatform> platform_;
  std::unique_ptr<TestShell> running_;
};

TEST_F(WindowDownloadRunTest, CheckedRowsAreSavedByteExactAtTheChosenQuality) {
  start();
  running_->command(list_item_command("全选/反选"));
  HWND combo = window().download_page().quality_choice;
  SendMessageW(combo, CB_SETCURSEL, 4, 0);  // mp4高清
  download_selected();
  EXPECT_EQ(TabCtrl_GetCurSel(window().tab()), 1);
  EXPECT_TRUE(IsWindowVisible(window().download_page().task_list));
  wait_for_end({.saved = 9});

  const win32::ReportList& lessons = window().result_list();
  ASSERT_EQ(task_list().row_count(), lessons.row_count());
  for (int row = 0; row < lessons.row_count(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(task_list().cell(row, kName), lessons.cell(row, 1));
    EXPECT_EQ(task_list().cell(row, kSize), L"96.0 KB");
    EXPECT_EQ(task_list().cell(row, kProgress), L"100%");
    EXPECT_EQ(task_list().row_value(row), 1000);
    EXPECT_EQ(state(row), wide("已完成"));
    // A lesson without the chosen quality comes in the next one it has; the row says which.
    const std::string kind = kind_of_task(row);
    const fs::path file = saved_file(row, kind.substr(0, 3));
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(file_bytes(file) == video_bytes(row, kind)) << "bytes differ";
  }
}

TEST_F(WindowDownloadRunTest, StopKeepsThePartFileAndTheNextStartResumesIt) {
  start(64 * 1024);                      // a second and a half for the file
  window().result_list().select_row(0);  // nothing checked: the current row
  download_selected();
  ASSERT_TRUE(wait_until([&] {
    return task_list().row_count() == 1 && state(0) == wide("下载中") &&
           !task_list().cell(0, kProgress).empty();
  }));
  running_->command(static_cast<UINT>(MainWindow::kDownloadPageIds.stop_button));
  wait_for_end({.stopped = 1});
  EXPECT_EQ(state(0), wide("已停止"));
  ASSERT_TRUE(saved_file(0, kind_of_task(0).substr(0, 3)).empty());
  const fs::path part = saved_file(0, "part");
  ASSERT_FALSE(part.empty());
  const std::uintmax_t kept = fs::file_size(part);
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, kVideoSize);

  download_selected();
  wait_for_end({.saved = 1});
  ASSERT_EQ(task_list().row_count(), 2);
  EXPECT_EQ(state(1), wide("已完成"));
  const std::string kind = kind_of_task(1);
  EXPECT_TRUE(file_bytes(saved_file(0, kind.substr(0, 3))) == video_bytes(0, kind))
      << "bytes differ";
  EXPECT_TRUE(saved_file(0, "part").empty());
}

TEST_F(WindowDownloadRunTest, ARowThatCannotBeSavedShowsWhy) {
  start();
  fs::create_directories(course_folder().parent_path());
  std::ofstream(course_folder()) << "a file where the course's folder goes";
  window().result_list().select_row(0);
  download_selected();
  wait_for_end({.failed = 1});
  ASSERT_EQ(task_list().row_count(), 1);
  const std::wstring failed = state(0);
  EXPECT_EQ(failed.rfind(wide("失败："), 0), 0u) << win32::utf8_from_wide(failed);
  EXPECT_GT(failed.size(), wide("失败：").size() + 5) << win32::utf8_from_wide(failed);
}

}  // namespace
}  // namespace torvane::testing
