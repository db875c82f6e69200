// SPDX-License-Identifier: MIT
// The parse command and "下载选中" together, as a window's shell runs them: the rows downloaded
// belong to the course they were listed for, whatever was asked for since.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "app/shell/program_shell.h"
#include "course/lesson_columns.h"
#include "tests/app/shell/fake_window.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"

namespace torvane::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOtherCourseId = "7654321";

class ParseAndDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("torvane-parse-and-download-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
    window_.folder = (folder_ / "saved").string();
  }
  void TearDown() override {
    shell_.reset();
    platform_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  void start(std::chrono::milliseconds latency) {
    tools::DemoPlatformOptions options;
    options.latency = latency;
    options.request_log = [this](std::string_view line) {
      const std::lock_guard lock(log_mutex_);
      log_.emplace_back(line);
    };
    platform_ = std::make_unique<tools::DemoPlatform>(std::move(options));
    ASSERT_TRUE(platform_->listening()) << platform_->error();
    info_.download_url2 = platform_->outline_url();
    shell_ = std::make_unique<ProgramShell>(
        window_, window_, window_, window_, ShellState{info_, course_id_, check_all_next_},
        course::BuildSettings{platform_->announcement_url(), platform_->platform_host()},
        [](const text::Text&) {}, SignInPlaces{folder_ / "account", {}});
  }

  std::string page_of(std::string_view course_id) const {
    return "http://" + platform_->platform_host() + "/courses/" + std::string(course_id);
  }
  void parse(std::string_view course_id) { shell_->parse_command(page_of(course_id)); }
  void wait_for_everything() {
    shell_->parse_workers().wait_idle();
    shell_->downloads().wait_idle();
    window_.pump();
  }
  // Checks every row as soon as the lessons are listed, while their answers are on the way.
  void check_all_while_asking() {
    ASSERT_TRUE(window_.pump_until([&] { return window_.row_count() > 0; }));
    for (int row = 0; row < window_.row_count(); ++row) window_.set_check_state(row, 1);
  }
  std::vector<std::string> video_requests() {
    const std::lock_guard lock(log_mutex_);
    std::vector<std::string> lines;
    for (const std::string& line : log_) {
      if (line.rfind("GET /video/", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  fs::path folder_;
  FakeWindow window_;
  course::SoftwareInfo info_;
  text::Text course_id_;
  bool check_all_next_ = false;
  std::unique_ptr<tools::DemoPlatform> platform_;
  std::unique_ptr<ProgramShell> shell_;
  std::mutex log_mutex_;
  std::vector<std::string> log_;
};

TEST_F(ParseAndDownloadTest, RowsChosenWhileTheNextCourseIsAskedForStayWithTheirOwnCourse) {
  start(std::chrono::milliseconds(80));
  parse(tools::kDemoCourseId);
  wait_for_everything();
  ASSERT_GT(window_.row_count(), 0);

  // Another course is asked for; before its outline comes, the first course's row is chosen.
  parse(kOtherCourseId);
  window_.set_current_row(0);
  shell_->downloads().download_selected();
  wait_for_everything();

  ASSERT_EQ(window_.page().size(), 1u);
  EXPECT_EQ(window_.page()[0].state, "已完成");
  const fs::path saved(window_.folder);
  EXPECT_TRUE(fs::is_directory(saved / std::string(tools::kDemoCourseId)));
  EXPECT_FALSE(fs::exists(saved / std::string(kOtherCourseId)));
  const std::vector<std::string> videos = video_requests();
  ASSERT_EQ(videos.size(), 1u);
  EXPECT_EQ(videos[0].rfind("GET /video/" + std::string(tools::kDemoCourseId) + "/", 0), 0u)
      << videos[0];
}

TEST_F(ParseAndDownloadTest, AVideoIsFetchedWithItsCoursePageAsTheReferer) {
  start(std::chrono::milliseconds(0));
  parse(tools::kDemoCourseId);
  wait_for_everything();
  window_.set_current_row(0);
  shell_->downloads().download_selected();
  wait_for_everything();

  const std::vector<std::string> videos = video_requests();
  ASSERT_EQ(videos.size(), 1u);
  EXPECT_NE(videos[0].find(" referer=" + page_of(tools::kDemoCourseId)), std::string::npos)
      << videos[0];
}

TEST_F(ParseAndDownloadTest, RowsChosenBeforeTheirAnswersCameWaitForThemAndDownload) {
  start(std::chrono::milliseconds(60));
  parse(tools::kMissingFieldsCourseId);  // its third lesson has no address at all
  check_all_while_asking();
  const int rows = window_.row_count();
  shell_->downloads().download_selected();
  wait_for_everything();

  ASSERT_EQ(static_cast<int>(window_.page().size()), rows);
  for (int row = 0; row < rows; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(window_.page()[static_cast<std::size_t>(row)].state,
              row == 2 ? "失败：这一课没有可下载的视频地址" : "已完成");
  }
  // The run's summary is the last word on the status line.
  EXPECT_EQ(window_.hint(), "软件提示：下载结束 保存" + std::to_string(rows - 1) + " 跳过0 失败1");
}

TEST_F(ParseAndDownloadTest, RowsStillWaitingFailWhenAnotherCourseTakesTheList) {
  start(std::chrono::milliseconds(150));
  parse(tools::kDemoCourseId);
  check_all_while_asking();
  shell_->downloads().download_selected();
  parse(kOtherCourseId);
  wait_for_everything();

  ASSERT_FALSE(window_.page().empty());
  int replaced = 0;
  for (const FakeWindow::PageRow& row : window_.page()) {
    if (row.state == "已完成") continue;
    EXPECT_EQ(row.state, "失败：解析被新的课程打断，没有等到这一课的视频地址");
    ++replaced;
  }
  EXPECT_GT(replaced, 0);
}

TEST_F(ParseAndDownloadTest, StopEndsRowsThatWaitForTheirAnswers) {
  start(std::chrono::milliseconds(150));
  parse(tools::kDemoCourseId);
  check_all_while_asking();
  shell_->downloads().download_selected();
  shell_->downloads().stop();
  shell_->downloads().wait_idle();  // returns without waiting for the parse
  window_.pump();
  for (const FakeWindow::PageRow& row : window_.page()) {
    EXPECT_TRUE(row.state == "已停止" || row.state == "已完成") << row.state;
  }
  wait_for_everything();
}

TEST_F(ParseAndDownloadTest, AParseEndingDuringADownloadRunLeavesTheRunsLineAlone) {
  // 200 lessons: the parse goes on long after the first lesson's download has ended.
  start(std::chrono::milliseconds(5));
  parse(tools::kBenchCourseId);
  ASSERT_TRUE(window_.pump_until(
      [&] { return !window_.cell(0, course::address_column(course::Quality::kMp4Shd)).empty(); }));
  window_.set_current_row(0);
  shell_->downloads().download_selected();
  shell_->downloads().wait_idle();
  window_.pump();
  EXPECT_EQ(window_.hint(), "软件提示：下载结束 保存1 跳过0 失败0");
  shell_->parse_workers().wait_idle();
  window_.pump();
  EXPECT_EQ(window_.hint(), "软件提示：下载结束 保存1 跳过0 失败0");

  // A parse asked for after the run has the line again.
  parse(tools::kDemoCourseId);
  wait_for_everything();
  EXPECT_EQ(window_.hint().rfind("软件提示：下载结束", 0), std::string::npos) << window_.hint();
}

}  // namespace
}  // namespace torvane::app
