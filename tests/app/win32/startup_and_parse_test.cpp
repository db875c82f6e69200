// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "app/win32/report_list.h"
#include "app/win32/wide_text.h"
#include "tests/app/win32/window_test_support.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"

namespace torvane::testing {
namespace {

using win32::MainWindow;

// A demo platform on an ephemeral port and a started window shell against it.
class RunningWindow {
 public:
  // The demo platform is made first because `running_` is built from its announcement URL and
  // host; this works only because `platform_` is declared before `running_`, since members are
  // built in declaration order.
  RunningWindow()
      : platform_(std::make_unique<tools::DemoPlatform>(tools::DemoPlatformOptions{})),
        running_(course::BuildSettings{platform_->announcement_url(), platform_->platform_host()}) {
    EXPECT_TRUE(platform_->listening()) << platform_->error();
    // Taken before `start()`, so the test can show that the start-up check is what enables the
    // address box.
    box_enabled_before_check_ = IsWindowEnabled(running_.window().address_box()) != FALSE;
    running_.shell().start();
    // Blocks until the start-up check has finished, so every test built on this class begins after
    // it.
    running_.shell().wait_for_startup_check();
  }

  tools::DemoPlatform& platform() { return *platform_; }
  TestShell& running() { return running_; }
  bool box_enabled_before_check() const { return box_enabled_before_check_; }

 private:
  // Declared before `running_`, so it is built before the shell and destroyed after it.
  std::unique_ptr<tools::DemoPlatform> platform_;
  TestShell running_;
  bool box_enabled_before_check_ = true;
};

TEST(StartupCheckTest, UnlocksTheAddressBoxAndFillsTheSoftwareInfo) {
  RunningWindow window;
  TestShell& running = window.running();
  EXPECT_FALSE(window.box_enabled_before_check());
  EXPECT_TRUE(IsWindowEnabled(running.window().address_box()));
  EXPECT_EQ(running.view().status_text(0), gbk("软件提示：软件信息获取完成，请使用"));
  EXPECT_EQ(running.view().status_text(1), gbk("软件版本：1.0 最新版本：1.0"));
  EXPECT_EQ(running.software_info.version, "1.0");
  // The check stores the platform's outline URL as `download_url2`.
  EXPECT_EQ(running.software_info.download_url2, window.platform().outline_url());
  EXPECT_TRUE(running.check_all_next);
}

// What the list went through, in order, seen by a hook on the window's thread: rows added, and
// rows redrawn after an address cell (columns 3 to 8) was written while rows were still being
// added. The list is virtual: it is told the new row count, and which row to draw again after
// a cell changed.
struct ListEvents {
  const win32::ReportList* list = nullptr;
  int rows_added = 0;
  // The total lesson count; a redraw seen while `rows_added` is still below it counts as early.
  // With 12 lessons, a redraw at 10 rows counts and one at 12 does not.
  int expected_rows = 0;
  int address_writes = 0;
  int address_writes_before_last_row = 0;
};
// Global because a hook procedure gets no user pointer; it is set only while the hook is installed
// and is read by `watch_list`.
ListEvents* events_now = nullptr;

// Columns 3 up to the last hold addresses, so a row with only column 5 filled counts as having
// one.
bool has_an_address(const win32::ReportList& list, int row) {
  for (int column = 3; column < list.column_count(); ++column) {
    if (!list.cell(row, column).empty()) return true;
  }
  return false;
}

// Runs on this thread before each sent message is handled. `LVM_SETITEMCOUNT` carries the new row
// count in wParam, and `LVM_REDRAWITEMS` carries the first row to redraw.
LRESULT CALLBACK watch_list(int code, WPARAM wparam, LPARAM lparam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lparam);
  if (code == HC_ACTION && events_now != nullptr && call->hwnd == events_now->list->hwnd()) {
    if (call->message == LVM_SETITEMCOUNT) events_now->rows_added = static_cast<int>(call->wParam);
    if (call->message == LVM_REDRAWITEMS &&
        has_an_address(*events_now->list, static_cast<int>(call->wParam))) {
      ++events_now->address_writes;
      if (events_now->rows_added < events_now->expected_rows) {
        ++events_now->address_writes_before_last_row;
      }
    }
  }
  // Always passes the message on, so the list still receives it.
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

TEST(ParseCommandTest, DemoCourseFillsRowsInOrderThenTheirAddresses) {
  RunningWindow window;
  TestShell& running = window.running();
  const auto course = tools::DemoCourse::find(tools::kDemoCourseId);
  ASSERT_TRUE(course.has_value());
  std::vector<tools::DemoLesson> lessons;
  // Chapters are flattened in order, so row i of the list must match `lessons[i]`.
  for (const auto& chapter : course->chapters()) {
    lessons.insert(lessons.end(), chapter.lessons.begin(), chapter.lessons.end());
  }
  win32::ReportList& list = running.window().result_list();
  ListEvents events{&list, 0, static_cast<int>(lessons.size())};
  events_now = &events;
  // Hooks only the current thread, which is the window's thread.
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &watch_list, nullptr, GetCurrentThreadId());

  const std::string page = window.platform().course_page_url(tools::kDemoCourseId);
  SetWindowTextW(running.window().address_box(), wide(page.c_str()).c_str());
  running.command(MainWindow::kParseButtonId);
  const text::Text done = gbk("软件提示：全部解析完成");
  // `wait_until` runs the window's messages, so calls the workers hand to the window are served
  // meanwhile.
  const bool finished = wait_until([&] { return running.view().status_text(0) == done; });
  // The hook and `events_now` stay in place until the workers are done, so no late list message
  // reaches a cleared pointer.
  running.shell().wait_for_parse_workers();
  UnhookWindowsHookEx(hook);
  events_now = nullptr;
  ASSERT_TRUE(finished) << win32::gbk(running.window().status_bar().text(0));

  EXPECT_EQ(running.course_id, std::string(tools::kDemoCourseId));
  ASSERT_EQ(list.row_count(), static_cast<int>(lessons.size()));
  EXPECT_EQ(events.rows_added, static_cast<int>(lessons.size()));
  EXPECT_EQ(events.address_writes_before_last_row, 0);
  EXPECT_GT(events.address_writes, 0);
  for (int row = 0; row < list.row_count(); ++row) {
    SCOPED_TRACE(row);
    const tools::DemoLesson& lesson = lessons[static_cast<std::size_t>(row)];
    EXPECT_EQ(list.cell(row, 0), std::to_wstring(row + 1));
    EXPECT_EQ(list.cell(row, 1), wide(lesson.name.c_str()));
    EXPECT_EQ(list.cell(row, 2), std::to_wstring(lesson.id));
    // Parsed rows start unchecked.
    EXPECT_EQ(list.check_state(row), 0);
    for (int kind = 0; kind < tools::kVideoKindCount; ++kind) {
      // Column 3 + kind is filled exactly when the lesson has that kind of video.
      EXPECT_EQ(list.cell(row, 3 + kind).empty(), !lesson.has_video[static_cast<std::size_t>(kind)])
          << kind;
    }
  }
}

TEST(ParseCommandTest, AddressWithoutACourseIdDoesNothing) {
  RunningWindow window;
  TestShell& running = window.running();
  // Preset so the test can show the course ID is left untouched.
  running.course_id = "7654321";
  const text::Text hint = running.view().status_text(0);
  SetWindowTextW(running.window().address_box(), L"http://example.org/courses/12345");
  running.command(MainWindow::kParseButtonId);
  // Waits for any workers so that nothing is still running when the checks are made.
  running.shell().wait_for_parse_workers();
  EXPECT_EQ(running.course_id, "7654321");
  EXPECT_EQ(running.view().status_text(0), hint);
  EXPECT_EQ(running.window().result_list().row_count(), 0);
}

}  // namespace
}  // namespace torvane::testing
