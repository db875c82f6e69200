// SPDX-License-Identifier: MIT
// Downloads started from the running window: a resolved demo course, "下载选中" from the list
// menu, the page's rows and the files the demo platform served.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "app/shell/download_texts.h"
#include "tests/app/qt/app_test_support.h"
#include "tests/support/saved_lessons.h"
#include "tools/demo_courses.h"
#include "tools/demo_video_bytes.h"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kVideoSize = 96 * 1024;
constexpr int kStateColumn = 5;

// A window with the demo course resolved, its download folder a fresh one.
class WindowDownloadRunTest : public ::testing::Test {
 protected:
  void start(tools::DemoPlatformOptions options = {}) {
    ASSERT_TRUE(scratch_.isValid());
    options.video_size = kVideoSize;
    running_ = std::make_unique<RunningShell>(std::move(options));
    app::MainWindow& window = running_->window();
    window.address_box()->setText(
        QString::fromStdString(running_->platform().course_page_url(tools::kDemoCourseId)));
    window.parse_button()->click();
    const text::Text parsed = gbk("软件提示：全部解析完成");
    ASSERT_TRUE(wait_until([&] { return running_->view().status_text(0) == parsed; }));
    ASSERT_TRUE(wait_until([&] { return running_->shell().parse_workers().idle(); }));
    window.download_page().folder_box->setText(folder());
    download::DownloadSettings settings;
    settings.retries = 1;
    settings.retry_wait = std::chrono::milliseconds(10);
    settings.retry_wait_cap = std::chrono::milliseconds(10);
    running_->shell().downloads().set_download_settings(settings);
  }

  QString folder() const { return scratch_.path(); }
  fs::path course_folder() const {
    return fs::path(folder().toStdString()) / std::string(tools::kDemoCourseId);
  }
  app::MainWindow& window() { return running_->window(); }
  QTableWidget* task_list() { return window().download_page().task_list; }
  QString state(int row) { return task_list()->item(row, kStateColumn)->text(); }

  // Through the list menu's last item, as a user starts it.
  void download_selected() { trigger_action(&window(), "下载选中"); }

  // Waits for every run to end and for the window to show how it ended.
  void wait_for_end(const app::RunCounts& counts) {
    running_->shell().downloads().wait_idle();
    const text::Text expected = gbk("软件提示：") + app::run_summary_line(counts);
    EXPECT_TRUE(wait_until([&] { return running_->view().status_text(0) == expected; }))
        << running_->view().status_text(0);
  }

  fs::path saved_file(int row, const std::string& extension) const {
    return saved_lesson_file(course_folder(), row, extension);
  }

  // The platform's kind of the video a task list row fetches, by its quality column.
  std::string kind_of_task(int task) {
    const std::string quality = task_list()->item(task, 1)->text().toStdString();
    const std::string kind = video_kind_of_quality(quality);
    EXPECT_FALSE(kind.empty()) << quality;
    return kind;
  }

  std::string video_bytes(int row, const std::string& kind) {
    const std::string lesson_id = window().result_list()->item(row, 2)->text().toStdString();
    return tools::demo_video_bytes(
        tools::demo_video_seed(tools::kDemoCourseId, std::stoll(lesson_id), kind), 0, kVideoSize);
  }

  QTemporaryDir scratch_;
  std::unique_ptr<RunningShell> running_;
};

TEST_F(WindowDownloadRunTest, CheckedRowsAreSavedByteExactAtTheChosenQuality) {
  start();
  trigger_action(&window(), "全选/反选");
  window().download_page().quality_choice->setCurrentIndex(4);  // mp4高清
  download_selected();
  EXPECT_EQ(window().tabs()->currentIndex(), 1);
  wait_for_end({.saved = 9});

  const QTableWidget* lessons = window().result_list();
  ASSERT_EQ(task_list()->rowCount(), lessons->rowCount());
  for (int row = 0; row < lessons->rowCount(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(task_list()->item(row, 0)->text(), lessons->item(row, 1)->text());
    EXPECT_EQ(task_list()->item(row, 2)->text(), utf8("96.0 KB"));
    EXPECT_EQ(task_list()->item(row, 3)->text(), utf8("100%"));
    EXPECT_EQ(state(row), utf8("已完成"));
    // A lesson without the chosen quality comes in the next one it has; the row says which.
    const std::string kind = kind_of_task(row);
    const fs::path file = saved_file(row, kind.substr(0, 3));
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(file_bytes(file) == video_bytes(row, kind)) << "bytes differ";
  }
}

TEST_F(WindowDownloadRunTest, StopKeepsThePartFileAndTheNextStartResumesIt) {
  tools::DemoPlatformOptions options;
  options.rate = 64 * 1024;  // a second and a half for the file
  start(std::move(options));
  window().result_list()->selectRow(0);  // nothing checked: the current row
  download_selected();
  ASSERT_TRUE(wait_until([&] {
    return task_list()->rowCount() == 1 && state(0) == utf8("下载中") &&
           !task_list()->item(0, 3)->text().isEmpty();
  }));
  window().download_page().stop_button->click();
  wait_for_end({.stopped = 1});
  EXPECT_EQ(state(0), utf8("已停止"));
  ASSERT_TRUE(saved_file(0, kind_of_task(0).substr(0, 3)).empty());
  const fs::path part = saved_file(0, "part");
  ASSERT_FALSE(part.empty());
  const std::uintmax_t kept = fs::file_size(part);
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, kVideoSize);

  download_selected();
  wait_for_end({.saved = 1});
  ASSERT_EQ(task_list()->rowCount(), 2);
  EXPECT_EQ(state(1), utf8("已完成"));
  const std::string kind = kind_of_task(1);
  EXPECT_TRUE(file_bytes(saved_file(0, kind.substr(0, 3))) == video_bytes(0, kind))
      << "bytes differ";
  EXPECT_TRUE(saved_file(0, "part").empty());
}

TEST_F(WindowDownloadRunTest, ARowThatCannotBeSavedShowsWhy) {
  start();
  fs::create_directories(course_folder().parent_path());
  std::ofstream(course_folder()) << "a file where the course's folder goes";
  window().result_list()->selectRow(0);
  download_selected();
  wait_for_end({.failed = 1});
  ASSERT_EQ(task_list()->rowCount(), 1);
  const QString failed = state(0);
  EXPECT_TRUE(failed.startsWith(utf8("失败："))) << failed.toStdString();
  EXPECT_GT(failed.size(), utf8("失败：").size() + 5) << failed.toStdString();
}

}  // namespace
}  // namespace torvane::testing
