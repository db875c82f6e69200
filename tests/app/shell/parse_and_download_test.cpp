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
  start(std::chrono::milliseconds(150));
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

}  // namespace
}  // namespace torvane::app
