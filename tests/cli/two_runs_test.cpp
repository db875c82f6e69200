// SPDX-License-Identifier: MIT
// Two torvane-cli processes downloading one course into one folder at once: each file is
// written by one of them only, the other leaves it with a word, and the shared archive gets
// each lesson once, in whole lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/saved_lessons.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"
#include "tools/demo_video_bytes.h"

namespace torvane::cli {
namespace {

constexpr std::uint64_t kVideoSize = 256 * 1024;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class TwoRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("two-runs-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    tools::DemoPlatformOptions options;
    options.video_size = kVideoSize;
    // Slow enough that the two runs meet on the same files.
    options.rate = 512 * 1024;
    platform_ = std::make_unique<tools::DemoPlatform>(std::move(options));
    ASSERT_TRUE(platform_->listening()) << platform_->error();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  testing::ProgramRun download(const std::string& archive) {
    return testing::run_program(
        TORVANE_CLI_PATH,
        {"--platform-host", platform_->platform_host(), "--announcement-url",
         platform_->announcement_url(), "--download", "--output-dir", folder_.string(),
         "--download-archive", archive, "--download-jobs", "2",
         platform_->course_page_url(tools::kDemoCourseId)},
        true);
  }

  std::filesystem::path folder_;
  std::unique_ptr<tools::DemoPlatform> platform_;
};

TEST_F(TwoRuns, EachFileIsWrittenByOneRunAndArchivedOnce) {
  // The archive's folder does not exist yet: the runs make it.
  const std::string archive = (folder_ / "records" / "archive.txt").string();
  testing::ProgramRun first;
  testing::ProgramRun second;
  {
    std::jthread one([&] { first = download(archive); });
    std::jthread two([&] { second = download(archive); });
  }
  for (const testing::ProgramRun* run : {&first, &second}) {
    SCOPED_TRACE(run->output);
    // Complete, or some files left to the other run, and said so.
    if (run->exit_code != 0) {
      EXPECT_EQ(run->exit_code, 9);
      EXPECT_NE(run->output.find("being downloaded by another Torvane"), std::string::npos);
      EXPECT_EQ(run->output.find(" failed: "), std::string::npos);
    }
  }

  // Started together, both ask for the first lessons: one of them leaves them to the other.
  EXPECT_TRUE(first.exit_code == 9 || second.exit_code == 9) << first.output << second.output;

  const std::optional<tools::DemoCourse> course = tools::DemoCourse::find(tools::kDemoCourseId);
  ASSERT_TRUE(course);
  std::set<std::string> expected_lines;
  std::multiset<std::string> expected_bytes;
  for (const tools::DemoChapter& chapter : course->chapters()) {
    for (const tools::DemoLesson& lesson : chapter.lessons) {
      expected_lines.insert(std::string(tools::kDemoCourseId) + " " + std::to_string(lesson.id) +
                            " mp4-shd");
      expected_bytes.insert(tools::demo_video_bytes(
          tools::demo_video_seed(tools::kDemoCourseId, lesson.id, "mp4-shd"), 0, kVideoSize));
    }
  }
  std::multiset<std::string> saved;
  for (const auto& entry :
       std::filesystem::directory_iterator(folder_ / std::string(tools::kDemoCourseId))) {
    if (testing::is_download_bookkeeping(entry.path())) continue;
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(entry.path().extension(), ".mp4") << "a .part was left behind";
    std::ifstream in(entry.path(), std::ios::binary);
    saved.insert(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  EXPECT_TRUE(saved == expected_bytes) << "a file is not its lesson's bytes";

  std::ifstream in(archive, std::ios::binary);
  const std::vector<std::string> lines =
      lines_of(std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_EQ(std::multiset<std::string>(lines.begin(), lines.end()).size(), lines.size());
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected_lines);
  EXPECT_EQ(lines.size(), expected_lines.size()) << "a lesson was archived twice";

  // The course is complete for any later run.
  const testing::ProgramRun third = download(archive);
  EXPECT_EQ(third.exit_code, 0) << third.output;
}

}  // namespace
}  // namespace torvane::cli
