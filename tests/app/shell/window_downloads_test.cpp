// SPDX-License-Identifier: MIT
// The download page's commands against a window of plain containers: rows of a demo course,
// resolved as the parse command resolves them, downloaded from the demo platform.
#include "app/shell/window_downloads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/shell/listed_outline.h"
#include "course/lesson_columns.h"
#include "download/file_lock.h"
#include "tests/app/shell/fake_window.h"
#include "text/codepage.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"
#include "tools/demo_video_bytes.h"
#include "tools/video_stream.h"

namespace torvane::app {
namespace {

namespace fs = std::filesystem;
using text::Text;

constexpr std::uint64_t kVideoSize = 96 * 1024;

// Every test gets its own empty temporary folder as the window's save folder. start() then brings
// up the demo platform and builds the lesson rows and the WindowDownloads object over them.
class WindowDownloadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins gtest's random seed and the test's name, so repeated or side-by-side
    // runs do not share files. remove_all first clears anything an earlier failed run left behind.
    folder_ = fs::temp_directory_path() /
              ("torvane-window-downloads-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    window_.folder = folder_.string();
    // Dereferenced without a check, so the demo course id must be one DemoCourse::find knows.
    course_ = *tools::DemoCourse::find(tools::kDemoCourseId);
  }
  void TearDown() override {
    // The downloads object goes first, so no run is still writing into the folder while it is
    // removed.
    downloads_.reset();
    fs::remove_all(folder_);
  }

  // Each test calls this before any helper that touches downloads_, platform_ or lessons_. An
  // ASSERT inside this void helper returns only from start(), so a failure here leaves downloads_
  // null.
  void start(tools::DemoPlatformOptions options = {}) {
    // A zero size means unset: the test's 96 KiB is used unless the options name another size.
    if (!options.video_size) options.video_size = kVideoSize;
    // The platform calls this log from its own threads. The mutex guards log_ against
    // video_requests() reading it on the test thread.
    options.request_log = [this](std::string_view line) {
      const std::lock_guard lock(log_mutex_);
      log_.emplace_back(line);
    };
    platform_ = std::make_unique<tools::DemoPlatform>(std::move(options));
    ASSERT_TRUE(platform_->listening()) << platform_->error();
    // The rows as a parse of the demo course leaves them.
    course_id_ = Text(tools::kDemoCourseId);
    // Fills lessons_ through the same outline call the parse command uses, against the demo
    // platform's outline address; at least four lessons must come back.
    const course::OutlineRequest request{course_id_, platform_->outline_url(),
                                         platform_->platform_host()};
    OutlineRun run;
    run.table = &lessons_;
    run.course = ListedCourse{course_id_, ""};
    ASSERT_GT(show_course_outline(window_, window_, request, run).lessons, 3);
    // The fake window is passed for all three window roles that WindowDownloads takes.
    downloads_ = std::make_unique<WindowDownloads>(
        window_, window_, window_, lessons_,
        course::BuildSettings{platform_->announcement_url(), platform_->platform_host()});
    download::DownloadSettings settings;
    // One retry with a 10 ms wait and cap keeps rows that fail, such as the blocked folder, from
    // slowing the suite down.
    settings.retries = 1;
    settings.retry_wait = std::chrono::milliseconds(10);
    settings.retry_wait_cap = std::chrono::milliseconds(10);
    downloads_->set_download_settings(settings);
  }

  // Starts "下载选中" and waits until every run has ended and the page has been told.
  void download_and_wait() {
    downloads_->download_selected();
    // wait_idle blocks until every run has ended. pump() then applies to the fake page what the
    // runs posted to the window.
    downloads_->wait_idle();
    window_.pump();
  }

  // A lesson whose answer lacked the address of `quality`.
  void empty_address(int row, course::Quality quality) {
    // Both the cell the window shows and the lesson kept in the table are cleared. The edited
    // lesson is written back through answer(), so the row and the table agree.
    window_.set_cell(row, course::address_column(quality), {});
    course::Lesson lesson = lessons_.lesson(static_cast<std::size_t>(row));
    lesson.videos.address(quality).clear();
    lessons_.answer(static_cast<std::size_t>(row), lesson);
  }

  // Maps a table row to a demo lesson by counting lessons across the chapters in order. This
  // assumes the rows follow the demo course's chapter-then-lesson order; a row past the last
  // lesson throws.
  const tools::DemoLesson& lesson(int row) const {
    int index = 0;
    for (const tools::DemoChapter& chapter : course_.chapters()) {
      for (const tools::DemoLesson& lesson : chapter.lessons) {
        if (index++ == row) return lesson;
      }
    }
    throw std::out_of_range("no such demo lesson");
  }

  // The expected file contents: kVideoSize bytes from the same seeded filler the platform serves,
  // seeded by course, lesson id and kind (for example "mp4-shd"), starting at offset 0.
  std::string video_bytes(int row, std::string_view kind) const {
    std::string bytes(kVideoSize, '\0');
    tools::fill_demo_video_bytes(tools::demo_video_seed(tools::kDemoCourseId, lesson(row).id, kind),
                                 0, bytes.data(), bytes.size());
    return bytes;
  }

  // The file a row's lesson is saved in: "NN name.ext" in the course's folder.
  fs::path saved_file(int row, std::string_view extension) const {
    const fs::path course_folder = folder_ / std::string(tools::kDemoCourseId);
    // Row 0 gives the prefix "01 " and row 11 gives "12 "; the prefix is matched against the start
    // of each file name.
    char number[16];
    std::snprintf(number, sizeof number, "%02d ", row + 1);
    // An empty path means "not saved": the tests use it both when the course folder is missing and
    // when no file matches.
    if (!fs::is_directory(course_folder)) return {};
    for (const auto& entry : fs::directory_iterator(course_folder)) {
      const std::string name = entry.path().filename().string();
      // The extension is compared with a leading dot, so "part" finds the unfinished "NN
      // name.part" file and "mp4" finds the finished one.
      if (name.rfind(number, 0) == 0 && entry.path().extension() == "." + std::string(extension)) {
        return entry.path();
      }
    }
    return {};
  }

  // Reads the whole file as bytes; a missing file yields an empty string.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Copies, under the lock, only the log lines of the video route; other request lines are left
  // out.
  std::vector<std::string> video_requests() {
    const std::lock_guard lock(log_mutex_);
    std::vector<std::string> lines;
    for (const std::string& line : log_) {
      if (line.rfind("GET /video/", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  fs::path folder_;
  // Set here and set again in SetUp, so the fixture holds it from construction on.
  tools::DemoCourse course_ = *tools::DemoCourse::find(tools::kDemoCourseId);
  FakeWindow window_;
  Text course_id_;
  LessonTable lessons_;
  std::unique_ptr<tools::DemoPlatform> platform_;
  std::unique_ptr<WindowDownloads> downloads_;
  std::mutex log_mutex_;
  std::vector<std::string> log_;
};

TEST_F(WindowDownloadsTest, TheCheckedRowsAreSavedByteExactUnderTheLessonsNames) {
  start();
  window_.set_check_state(0, 1);
  window_.set_check_state(2, 1);
  window_.set_current_row(1);  // not downloaded: rows are checked
  download_and_wait();

  EXPECT_TRUE(window_.page_shown);
  // The page gains one row per lesson downloaded, so two checked rows give two page rows.
  ASSERT_EQ(window_.page().size(), 2u);
  for (const int row : {0, 2}) {
    SCOPED_TRACE(row);
    const fs::path file = saved_file(row, "mp4");
    ASSERT_FALSE(file.empty());
    // With no quality chosen, the default fetches the "mp4-shd" kind.
    EXPECT_EQ(read(file), video_bytes(row, "mp4-shd"));
    EXPECT_NE(file.filename().string().find(lesson(row).name), std::string::npos);
  }
  EXPECT_TRUE(saved_file(1, "mp4").empty());
  for (const FakeWindow::PageRow& row : window_.page()) {
    EXPECT_EQ(row.quality, "mp4超清");
    EXPECT_EQ(row.state, "已完成");
    // 96 × 1024 = 98304 bytes is shown as "96.0 KB"; the speed cell is blank once a row is done.
    EXPECT_EQ(row.size, "96.0 KB");
    EXPECT_EQ(row.progress, "100%");
    EXPECT_EQ(row.permille, 1000);
    EXPECT_EQ(row.speed, "");
  }
  EXPECT_EQ(window_.page()[0].name, lesson(0).name);
  EXPECT_EQ(window_.hint(), "软件提示：下载结束 保存2 跳过0 失败0");

  // The same rows again: both files are complete and skipped.
  download_and_wait();
  // A second command appends its rows instead of replacing the page, so rows 2 and 3 belong to the
  // new run.
  ASSERT_EQ(window_.page().size(), 4u);
  EXPECT_EQ(window_.page()[2].state, "已跳过");
  EXPECT_EQ(window_.page()[3].state, "已跳过");
  EXPECT_EQ(window_.hint(), "软件提示：下载结束 保存0 跳过2 失败0");
}

TEST_F(WindowDownloadsTest, TheChosenQualityOrTheNextTheLessonHasIsFetched) {
  start();
  struct Case {
    int choice;
    std::vector<course::Quality> missing;  // from the lesson's answer
    const char* quality;                   // the page's 清晰度
    const char* kind;                      // the file fetched
    const char* extension;
  };
  // Each case uses its own row, so files saved by earlier cases are never skipped. A missing
  // address makes the run fall to another quality the lesson has: choice 2 without flv-shd gets
  // mp4-shd, and choice 5 without mp4-shd or mp4-sd gets mp4-hd.
  const Case cases[] = {
      {0, {}, "flv标清", "flv-hd", "flv"},
      {4, {}, "mp4高清", "mp4-sd", "mp4"},
      {2, {course::Quality::kFlvShd}, "mp4超清", "mp4-shd", "mp4"},  // the best there is
      {5, {course::Quality::kMp4Shd, course::Quality::kMp4Sd}, "mp4标清", "mp4-hd", "mp4"},
      {99, {}, "mp4超清", "mp4-shd", "mp4"},  // no such choice: the default
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    for (const course::Quality quality : c.missing) empty_address(row, quality);
    window_.quality = c.choice;
    window_.set_current_row(row);  // nothing checked: the current row
    // Each case must add exactly one page row, which is then read through back().
    const std::size_t before = window_.page().size();
    download_and_wait();
    ASSERT_EQ(window_.page().size(), before + 1);
    EXPECT_EQ(window_.page().back().quality, c.quality);
    EXPECT_EQ(window_.page().back().state, "已完成");
    const fs::path file = saved_file(row, c.extension);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(read(file), video_bytes(row, c.kind));
    ++row;
  }
}

TEST_F(WindowDownloadsTest, RowsThatCannotBeSavedFailWithTheirReason) {
  start();
  // Row 0 has no address at all; row 1's course folder is a file.
  for (const course::Quality quality : course::kAllQualities) empty_address(0, quality);
  window_.set_check_state(0, 1);
  window_.set_check_state(1, 1);
  // A plain file under the course folder's name makes creating that folder fail for row 1.
  std::ofstream(folder_ / std::string(tools::kDemoCourseId)) << "in the way";
  download_and_wait();

  ASSERT_EQ(window_.page().size(), 2u);
  EXPECT_EQ(window_.page()[0].state, "失败：这一课没有可下载的视频地址");
  // When no address is found, no quality is shown at all.
  EXPECT_EQ(window_.page()[0].quality, "");
  const std::string failed = window_.page()[1].state;
  // Only the "失败：" prefix and the presence of a reason text of some length after it are checked;
  // the reason itself is not pinned.
  EXPECT_EQ(failed.rfind("失败：", 0), 0u) << failed;
  EXPECT_GT(failed.size(), std::string("失败：").size() + 10) << failed;
  EXPECT_EQ(window_.hint(), "软件提示：下载结束 保存0 跳过0 失败2");
}

TEST_F(WindowDownloadsTest, StopKeepsThePartFileAndTheNextStartResumesIt) {
  tools::DemoPlatformOptions options;
  options.rate = 48 * 1024;  // two seconds for the file
  start(std::move(options));
  window_.set_current_row(0);
  downloads_->download_selected();
  // While it runs, the row and the run's line move.
  ASSERT_TRUE(window_.pump_until([&] {
    return !window_.page().empty() && window_.page()[0].permille > 0 &&
           window_.page()[0].state == "下载中";
  }));
  // While the run goes, the hint begins with the count of rows done out of the total, here 0/1.
  EXPECT_EQ(window_.hint().rfind("软件提示：下载 0/1", 0), 0u) << window_.hint();
  downloads_->stop();
  downloads_->wait_idle();
  window_.pump();
  EXPECT_EQ(window_.page()[0].state, "已停止");
  // A stopped row is counted on its own, after the saved, skipped and failed counts.
  EXPECT_EQ(window_.hint(), "软件提示：下载结束 保存0 跳过0 失败0 停止1");
  const fs::path course_folder = folder_ / std::string(tools::kDemoCourseId);
  ASSERT_TRUE(saved_file(0, "mp4").empty());
  ASSERT_FALSE(saved_file(0, "part").empty());
  // A size strictly between 0 and kVideoSize shows that the stop came in the middle of the file.
  const std::uintmax_t kept = fs::file_size(saved_file(0, "part"));
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, kVideoSize);

  download_and_wait();
  EXPECT_EQ(window_.page()[1].state, "已完成");
  EXPECT_EQ(read(saved_file(0, "mp4")), video_bytes(0, "mp4-shd"));
  // On completion the .part file is gone and only the finished .mp4 is left.
  EXPECT_TRUE(saved_file(0, "part").empty());
  // The second request asked only for what the first had not brought.
  const std::vector<std::string> requests = video_requests();
  ASSERT_EQ(requests.size(), 2u);
  // The resumed reply must be a 206 with exactly the missing bytes; for example, with 40000 bytes
  // kept it must carry 98304 − 40000 = 58304.
  EXPECT_NE(requests[1].find("-> 206 (" + std::to_string(kVideoSize - kept) + " bytes)"),
            std::string::npos)
      << requests[1];
}

TEST_F(WindowDownloadsTest, StopEndsARunAtOnceWhileTheServerIsSilent) {
  tools::DemoPlatformOptions options;
  options.video_fault = tools::VideoFault::hang;  // never an answer to a video request
  start(std::move(options));
  window_.set_current_row(0);
  downloads_->download_selected();
  // Waits until the video request has reached the server, so the stop comes while the request is
  // hanging.
  ASSERT_TRUE(window_.pump_until([&] { return !video_requests().empty(); }));
  const auto stopped = std::chrono::steady_clock::now();
  downloads_->stop();
  downloads_->wait_idle();
  // Far below the 30-second time-out the request waits with.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(5));
  window_.pump();
  EXPECT_EQ(window_.page()[0].state, "已停止");
}

TEST_F(WindowDownloadsTest, AFileAnotherRunHoldsIsLeftToIt) {
  tools::DemoPlatformOptions options;
  options.rate = 48 * 1024;  // two seconds for the file
  start(std::move(options));
  window_.set_current_row(0);
  downloads_->download_selected();
  ASSERT_TRUE(window_.pump_until(
      [&] { return !window_.page().empty() && window_.page()[0].permille > 0; }));
  downloads_->stop();
  downloads_->wait_idle();
  window_.pump();
  const fs::path part = saved_file(0, "part");
  ASSERT_FALSE(part.empty());
  const std::uintmax_t kept = fs::file_size(part);
  // Another Torvane is downloading the same file into the same folder.
  const std::u8string utf8 = part.u8string();
  // The test process takes the lock on the .part path, passed as its UTF-8 bytes, just as another
  // run would hold it.
  download::LockAttempt held = download::FileLock::try_lock(std::string(utf8.begin(), utf8.end()));
  ASSERT_EQ(held.state, download::LockState::kLocked) << held.error;

  download_and_wait();

  // A file whose lock is held gets this state, and the hint counts it as a failure.
  EXPECT_EQ(window_.page()[1].state, "其他进程正在下载");
  EXPECT_EQ(fs::file_size(part), kept) << "the other run's .part was written to";
  EXPECT_TRUE(saved_file(0, "mp4").empty());
  EXPECT_EQ(window_.hint(), "软件提示：下载结束 保存0 跳过0 失败1");
}

TEST_F(WindowDownloadsTest, AStartWhileARunGoesIsQueuedBehindIt) {
  tools::DemoPlatformOptions options;
  options.rate = 256 * 1024;
  start(std::move(options));
  window_.set_current_row(0);
  // The second command comes while the first run is still going, at 256 KiB/s, which is about
  // 0.375 s per file; both rows must still complete.
  downloads_->download_selected();
  window_.set_current_row(1);
  downloads_->download_selected();
  downloads_->wait_idle();
  window_.pump();
  ASSERT_EQ(window_.page().size(), 2u);
  EXPECT_EQ(window_.page()[0].state, "已完成");
  EXPECT_EQ(window_.page()[1].state, "已完成");
  EXPECT_EQ(window_.hint(), "软件提示：下载结束 保存2 跳过0 失败0");
}

TEST_F(WindowDownloadsTest, NoRowOrNoFolderStartsNothing) {
  start();
  downloads_->download_selected();  // nothing checked, no current row
  EXPECT_TRUE(window_.page().empty());
  EXPECT_FALSE(window_.page_shown);

  window_.set_current_row(0);
  // With no save folder, the hint asks for one, no page row is added, and no video request is
  // sent.
  window_.folder.clear();
  downloads_->download_selected();
  EXPECT_TRUE(window_.page().empty());
  EXPECT_EQ(window_.hint(), "软件提示：请先在“下载”页选择保存文件夹");
  EXPECT_TRUE(video_requests().empty());
}

}  // namespace
}  // namespace torvane::app

namespace torvane::app {
namespace {

TEST_F(WindowDownloadsTest, WithoutAThreadTheRowsFailAndTheNextCommandStillRuns) {
  start();
  // The starter throws the same system_error that std::thread throws when no thread can start. The
  // row fails with its own reason, and wait_idle still returns.
  downloads_->set_thread_starter([](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  window_.set_current_row(0);
  downloads_->download_selected();
  downloads_->wait_idle();  // returns: nothing is left running
  window_.pump();
  ASSERT_EQ(window_.page().size(), 1u);
  EXPECT_EQ(window_.page()[0].state, "失败：无法启动下载线程");

  // Threads are to be had again: the same row downloads.
  downloads_->set_thread_starter(
      [](std::function<void()> body) { return std::thread(std::move(body)); });
  download_and_wait();
  ASSERT_EQ(window_.page().size(), 2u);
  // Row 0 failed rather than being saved, so the same row now downloads instead of being skipped.
  EXPECT_EQ(window_.page()[1].state, "已完成");
}

}  // namespace
}  // namespace torvane::app
