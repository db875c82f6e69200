// SPDX-License-Identifier: MIT
// The outline and lesson routines and the start-up check against the demo platform.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell/listed_outline.h"
#include "app/shell/parse_workers.h"
#include "course/course_outline.h"
#include "course/find_course_id.h"
#include "course/lesson_columns.h"
#include "course/startup_check.h"
#include "tests/course/fake_view.h"
#include "tests/course/gbk_literals.h"
#include "text/codepage.h"
#include "tools/demo_courses.h"
#include "tools/demo_dwr_calls.h"
#include "tools/demo_platform.h"

namespace torvane::course {
namespace {

using testing::FakeView;
using tools::DemoCourse;
using tools::DemoLesson;
using tools::DemoPlatform;
using tools::DemoPlatformOptions;
using tools::VideoKind;

// The status text section 0 of the view must show once every lesson of an outline has been
// handled.
const std::string kDone = std::string(testing::kHintPrefix) + std::string(testing::kAllResolved);

// Runs the demo platform and records every request line it logs. requests_ is read and written
// only under log_mutex_, both in the logging callback and in lesson_requests().
class DemoPlatformTest : public ::testing::Test {
 protected:
  // Each call replaces any earlier platform. The request logger is set here, overwriting whatever
  // the caller put in the options.
  void start(DemoPlatformOptions options = {}) {
    options.request_log = [this](std::string_view line) {
      std::lock_guard lock(log_mutex_);
      requests_.emplace_back(line);
    };
    platform_ = std::make_unique<DemoPlatform>(std::move(options));
    ASSERT_TRUE(platform_->listening()) << platform_->error();
  }

  // view_ is passed as both views, so rows and status text land in the same fake.
  OutlineOutcome resolve(std::string_view course_id) {
    const OutlineRequest request{Text(course_id), platform_->outline_url(),
                                 platform_->platform_host()};
    return app::show_course_outline(view_, view_, request);
  }

  // Counts the logged lines that name LessonLearnBean, that is, the lesson requests sent so far.
  std::size_t lesson_requests() {
    std::lock_guard lock(log_mutex_);
    std::size_t count = 0;
    for (const std::string& line : requests_) {
      if (line.find("LessonLearnBean") != std::string::npos) ++count;
    }
    return count;
  }

  // The six addresses a lesson's row must hold, in the address columns' order.
  std::array<Text, 6> expected_addresses(std::string_view course_id, const DemoLesson& lesson) {
    // Cells start empty, and a kind the lesson has no video for keeps its cell empty.
    std::array<Text, 6> cells;
    // k indexes has_video and cells alike, so the VideoKind order has to match the order of
    // kAllQualities used when the columns are checked.
    for (int k = 0; k < tools::kVideoKindCount; ++k) {
      const auto kind = static_cast<VideoKind>(k);
      if (lesson.has_video[static_cast<std::size_t>(k)]) {
        cells[static_cast<std::size_t>(k)] =
            tools::video_address(platform_->base_url(), course_id, lesson.id, kind);
      }
    }
    return cells;
  }

  // Flattens the chapters in order into one lesson list. An unknown course gives an empty list.
  static std::vector<DemoLesson> lessons_of(std::string_view course_id) {
    std::vector<DemoLesson> lessons;
    const std::optional<DemoCourse> course = DemoCourse::find(course_id);
    if (!course) return lessons;
    for (const auto& chapter : course->chapters()) {
      lessons.insert(lessons.end(), chapter.lessons.begin(), chapter.lessons.end());
    }
    return lessons;
  }

  // An empty `names` skips the name check. When `names` is shorter than the rows, the rows past
  // its end must have empty names.
  void expect_rows_match(std::string_view course_id, const std::vector<Text>& names) {
    const std::vector<DemoLesson> lessons = lessons_of(course_id);
    const auto rows = view_.rows();
    ASSERT_EQ(rows.size(), lessons.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      const auto& cells = rows[i].cells;
      // Row numbers are 1-based: row 0 shows "1".
      EXPECT_EQ(cells[course::kNumberColumn], std::to_string(i + 1));
      if (!names.empty()) {
        EXPECT_EQ(cells[course::kNameColumn], i < names.size() ? names[i] : Text());
      }
      EXPECT_EQ(cells[course::kIdColumn], std::to_string(lessons[i].id));
      const std::array<Text, 6> addresses = expected_addresses(course_id, lessons[i]);
      // addresses[k] belongs to the column of kAllQualities[k].
      for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(cells[course::address_column(course::kAllQualities[k])], addresses[k])
            << "quality " << k;
    }
  }

  FakeView view_;
  std::unique_ptr<DemoPlatform> platform_;
  std::mutex log_mutex_;
  std::vector<std::string> requests_;
};

// view_ is reused across both line endings, so the row-count check inside expect_rows_match also
// shows that the second resolve replaced the rows instead of adding to them.
TEST_F(DemoPlatformTest, OrdinaryCourseWithEitherLineEnding) {
  for (const auto ending : {tools::LineEnding::lf, tools::LineEnding::crlf}) {
    DemoPlatformOptions options;
    options.line_ending = ending;
    start(std::move(options));
    const OutlineOutcome outcome = resolve(tools::kDemoCourseId);
    // The status text begins with the HTTP status code.
    EXPECT_EQ(outcome.status_text.substr(0, 3), "200");
    expect_rows_match(tools::kDemoCourseId, {});
    EXPECT_GT(view_.row_count(), 0);
    EXPECT_EQ(view_.status_text(0), kDone);
    for (const auto& row : view_.rows()) EXPECT_FALSE(row.cells[course::kNameColumn].empty());
  }
}

TEST_F(DemoPlatformTest, AwkwardNamesRowByRow) {
  start();
  (void)resolve(tools::kAwkwardNamesCourseId);
  // GBK. Names are decoded and trimmed, each in its own lesson's row; the empty and the
  // space-only names leave their rows' name cells empty.
  const std::vector<Text> names = {
      "\xB5\xDA\xD2\xBB\xBF\xCE\xA3\xBA\xBF\xAA\xCA\xBC\xD1\xA7\xCF\xB0",  // 第一课：开始学习
      "Rock 'n' Roll",
      "Say \"hello\" to C++",
      "C:\\temp\\new folder\\",
      "\xC7\xB0\xBA\xF3\xD3\xD0\xBF\xD5\xB8\xF1",  // 前后有空格
      "",
      "",
      "",                                  // 笑脸?表情: checked below
      "\xC2\xB7\xBE\xB6 a/b/c",            // 路径 a/b/c
      "\xD7\xEE\xBA\xF3\xD2\xBB\xBF\xCE",  // 最后一课
  };
  // One row per name, ten in all, including the rows whose names end up empty.
  const auto rows = view_.rows();
  ASSERT_EQ(rows.size(), names.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    // Row 7 holds the name with a character outside GBK, so only its kept prefix, suffix and a '?'
    // are checked.
    if (i == 7) {
      // The character outside GBK cannot be shown; the ones around it stay.
      const Text& name = rows[i].cells[course::kNameColumn];
      EXPECT_EQ(name.rfind("\xD0\xA6\xC1\xB3", 0), 0u) << name;             // 笑脸
      EXPECT_EQ(name.substr(name.size() - 4), "\xB1\xED\xC7\xE9") << name;  // 表情
      EXPECT_NE(name.find('?'), Text::npos) << name;
    } else {
      EXPECT_EQ(rows[i].cells[course::kNameColumn], names[i]);
    }
  }
  // Even the awkward names leave each row's ID and mp4-shd address in place.
  const std::vector<DemoLesson> lessons = lessons_of(tools::kAwkwardNamesCourseId);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].cells[course::kIdColumn], std::to_string(lessons[i].id));
    EXPECT_EQ(rows[i].cells[course::address_column(course::Quality::kMp4Shd)],
              tools::video_address(platform_->base_url(), tools::kAwkwardNamesCourseId,
                                   lessons[i].id, VideoKind::mp4_shd));
  }
}

TEST_F(DemoPlatformTest, ServerErrorCourseEmptiesTheList) {
  start();
  // The old row shows that a 500 outline clears the list instead of leaving it as it was.
  view_.append_row("old row");
  const OutlineOutcome outcome = resolve(tools::kServerErrorCourseId);
  EXPECT_EQ(outcome.status_text.substr(0, 3), "500");
  EXPECT_EQ(view_.row_count(), 0);
  EXPECT_EQ(view_.status_text(0), kDone);
  // No lesson is asked for when the outline itself failed.
  EXPECT_EQ(lesson_requests(), 0u);
}

TEST_F(DemoPlatformTest, MissingFieldsGiveEmptyCellsOnly) {
  start();
  (void)resolve(tools::kMissingFieldsCourseId);
  expect_rows_match(tools::kMissingFieldsCourseId, {});
  const auto rows = view_.rows();
  // Row 1 has only some qualities, row 2 has none, and row 3 has flv-hd.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].cells[course::address_column(course::Quality::kFlvHd)], "");
  EXPECT_EQ(rows[1].cells[course::address_column(course::Quality::kFlvSd)], "");
  EXPECT_NE(rows[1].cells[course::address_column(course::Quality::kFlvShd)], "");
  EXPECT_EQ(rows[1].cells[course::address_column(course::Quality::kMp4Sd)], "");
  for (const course::Quality quality : course::kAllQualities) {
    EXPECT_EQ(rows[2].cells[course::address_column(quality)], "");
  }
  EXPECT_NE(rows[3].cells[course::address_column(course::Quality::kFlvHd)], "");
}

TEST_F(DemoPlatformTest, EmptyOutlineAddressGivesNoRows) {
  start();
  view_.append_row("old row");
  // With an empty outline address, the old row is still cleared and the status is still set.
  const OutlineOutcome outcome = app::show_course_outline(
      view_, view_, OutlineRequest{"1234567", "", platform_->platform_host()});
  EXPECT_EQ(view_.row_count(), 0);
  EXPECT_EQ(view_.status_text(0), kDone);
  EXPECT_FALSE(outcome.status_text.empty());
}

TEST_F(DemoPlatformTest, StartupThenParseThroughTheWorkers) {
  start();
  SoftwareInfo info;
  // The check fills `info` from the announcement, including the outline address the workers use
  // next.
  startup_check(view_, info, platform_->announcement_url());
  EXPECT_TRUE(view_.address_box_enabled());
  EXPECT_EQ(info.version, "1.0");
  EXPECT_EQ(info.download_url2, platform_->outline_url());
  {
    // The workers live only inside this block. wait_idle lets their work finish before the rows
    // are checked after it.
    app::ParseWorkers workers(view_, view_, info, BuildSettings{"", platform_->platform_host()});
    // parse_command returns the course ID it found in the page address.
    EXPECT_EQ(workers.parse_command(platform_->course_page_url(tools::kDemoCourseId)),
              Text(tools::kDemoCourseId));
    workers.wait_idle();
  }
  expect_rows_match(tools::kDemoCourseId, {});
  EXPECT_EQ(view_.status_text(0), kDone);
}

struct StartupCase {
  const char* what;
  std::string version;
  bool usable;
  bool expect_update;
  bool expect_stop;
};

TEST_F(DemoPlatformTest, StartupPaths) {
  // Any version other than 1.0 brings the update box and opens download_url1, even when the
  // platform is not usable. The stop box appears only for the same version on an unusable
  // platform.
  const StartupCase cases[] = {
      {"same version", "1.0", true, false, false},
      {"newer version", "1.1", true, true, false},
      {"older version", "0.9", true, true, false},
      {"not usable", "1.0", false, false, true},
      {"other version and not usable", "2.0", false, true, false},
  };
  for (const StartupCase& c : cases) {
    SCOPED_TRACE(c.what);
    DemoPlatformOptions options;
    options.announcement.version = c.version;
    options.announcement.usable = c.usable;
    start(std::move(options));
    // Each case gets a fresh view, so boxes, opened addresses and exit codes do not carry over
    // from one case to the next.
    FakeView view;
    SoftwareInfo info;
    startup_check(view, info, platform_->announcement_url());
    const auto boxes = view.message_boxes();
    if (c.expect_update) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].second, testing::kUpdateTitle);
      EXPECT_EQ(view.opened(), std::vector<Text>{info.download_url1});
    } else if (c.expect_stop) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].second, testing::kDefaultTitle);
      EXPECT_TRUE(view.opened().empty());
    } else {
      EXPECT_TRUE(boxes.empty());
      EXPECT_TRUE(view.address_box_enabled());
    }
    // One exit is requested exactly when an update or stop box was shown.
    EXPECT_EQ(view.exit_codes().size(), (c.expect_update || c.expect_stop) ? 1u : 0u);
  }
}

TEST_F(DemoPlatformTest, StartupReadsTheFirstOfRepeatedTagsAndNoticeBreaks) {
  DemoPlatformOptions options;
  // With tags repeated, the first occurrence of each tag is the one read.
  options.announcement.tags_twice = true;
  options.announcement.notice_line_breaks = true;
  start(std::move(options));
  SoftwareInfo info;
  startup_check(view_, info, platform_->announcement_url());
  EXPECT_TRUE(view_.address_box_enabled());
  EXPECT_EQ(info.version, "1.0");
  EXPECT_EQ(info.download_url2, platform_->outline_url());
  // The line breaks in the notice arrive as CRLF, and the text is compared after conversion to
  // GBK.
  EXPECT_EQ(info.notice,
            text::utf8_to_gbk("\r\n欢迎使用 Torvane\r\n演示平台只在本机运行\r\n祝学习愉快"));
}

}  // namespace
}  // namespace torvane::course
