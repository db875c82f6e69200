// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <memory>
#include <vector>

#include "tests/app/qt/app_test_support.h"
#include "tools/demo_courses.h"

namespace torvane::testing {
namespace {

TEST(StartupCheckTest, UnlocksTheAddressBoxAndFillsTheSoftwareInfo) {
  // The checks run right after construction, so the start-up check has finished by then.
  RunningShell running;
  EXPECT_TRUE(running.window().address_box()->isEnabled());
  EXPECT_EQ(running.view().status_text(0), gbk("软件提示：软件信息获取完成，请使用"));
  EXPECT_EQ(running.view().status_text(1), gbk("软件版本：1.0 最新版本：1.0"));
  EXPECT_EQ(running.software_info.version, "1.0");
  // The second download address comes from the demo platform's outline URL.
  EXPECT_EQ(running.software_info.download_url2, running.platform().outline_url());
  // After start-up, the first 全选/反选 checks every row.
  EXPECT_TRUE(running.check_all_next);
}

// What the list did, in order: rows added, and address cells (columns 3 to 8) written.
struct ListEvents {
  // Counts rows inserted so far, so each address write can be placed before or after the last row.
  int rows_added = 0;
  int address_writes = 0;
  // Counts address writes seen while fewer rows than lessons exist, and must stay 0.
  int address_writes_before_last_row = 0;
};

TEST(StartupCheckTest, StandardButtonsAndEditMenusOfTheRunningWindowAreChinese) {
  RunningShell running;
  // A box with three standard buttons, whose texts come from whatever translation the running
  // program installed.
  QMessageBox box(QMessageBox::NoIcon, utf8("t"), utf8("m"),
                  QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Close);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), utf8("确定"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), utf8("取消"));
  EXPECT_EQ(box.button(QMessageBox::Close)->text(), utf8("关闭"));
  std::unique_ptr<QMenu> menu(running.window().address_box()->createStandardContextMenu());
  QStringList texts;
  for (const QAction* action : menu->actions()) {
    // Qt appends the shortcut after a tab, so only the part before the tab is compared.
    if (!action->isSeparator()) texts << action->text().section(QLatin1Char('\t'), 0, 0);
  }
  EXPECT_TRUE(texts.contains(utf8("复制(&C)"))) << texts.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(texts.contains(utf8("粘贴(&P)"))) << texts.join(QLatin1Char(' ')).toStdString();
}

TEST(ParseCommandTest, DemoCourseFillsRowsInOrderThenTheirAddresses) {
  RunningShell running;
  const auto course = tools::DemoCourse::find(tools::kDemoCourseId);
  ASSERT_TRUE(course.has_value());
  std::vector<tools::DemoLesson> lessons;
  // Lessons are flattened in chapter order, which is the row order expected in the list.
  for (const auto& chapter : course->chapters()) {
    lessons.insert(lessons.end(), chapter.lessons.begin(), chapter.lessons.end());
  }

  QTableWidget* list = running.window().result_list();
  ListEvents events;
  QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list,
                   [&] { ++events.rows_added; });
  QObject::connect(list->model(), &QAbstractItemModel::dataChanged, list,
                   [&](const QModelIndex& from, const QModelIndex& to) {
                     // The changed range must overlap columns 3 to 8, the address columns.
                     if (to.column() < 3 || from.column() > 8) return;
                     // Writes that leave the cell empty are not counted, so only real addresses
                     // count.
                     if (list->item(from.row(), from.column())->text().isEmpty()) return;
                     ++events.address_writes;
                     if (events.rows_added < static_cast<int>(lessons.size())) {
                       ++events.address_writes_before_last_row;
                     }
                   });

  running.window().address_box()->setText(
      QString::fromStdString(running.platform().course_page_url(tools::kDemoCourseId)));
  running.window().parse_button()->click();
  const text::Text done = gbk("软件提示：全部解析完成");
  // The program waits first for the final hint and then for the workers to go idle, so no late
  // write can change the list during the checks.
  ASSERT_TRUE(wait_until([&] { return running.view().status_text(0) == done; }));
  ASSERT_TRUE(wait_until([&] { return running.shell().parse_workers().idle(); }));

  EXPECT_EQ(running.course_id, std::string(tools::kDemoCourseId));
  ASSERT_EQ(list->rowCount(), static_cast<int>(lessons.size()));
  EXPECT_EQ(events.address_writes_before_last_row, 0);
  EXPECT_GT(events.address_writes, 0);
  for (int row = 0; row < list->rowCount(); ++row) {
    SCOPED_TRACE(row);
    const tools::DemoLesson& lesson = lessons[static_cast<std::size_t>(row)];
    EXPECT_EQ(list->item(row, 0)->text(), QString::number(row + 1));
    EXPECT_EQ(list->item(row, 1)->text(), QString::fromStdString(lesson.name));
    EXPECT_EQ(list->item(row, 2)->text(), QString::number(lesson.id));
    EXPECT_EQ(running.view().check_state(row), 0);
    for (int kind = 0; kind < tools::kVideoKindCount; ++kind) {
      const QString address = list->item(row, 3 + kind)->text();
      // An address cell is empty exactly when the lesson has no video of that kind.
      EXPECT_EQ(address.isEmpty(), !lesson.has_video[static_cast<std::size_t>(kind)]) << kind;
    }
  }
}

TEST(ParseCommandTest, AddressWithoutACourseIdDoesNothing) {
  RunningShell running;
  // A preset value shows whether the parse would overwrite it.
  running.course_id = "7654321";
  const text::Text hint = running.view().status_text(0);
  // The address holds no course ID the parser accepts, so no row is added, and neither the hint
  // nor the course ID changes.
  running.window().address_box()->setText(utf8("http://example.org/courses/12345"));
  running.window().parse_button()->click();
  EXPECT_EQ(running.course_id, "7654321");
  EXPECT_EQ(running.view().status_text(0), hint);
  EXPECT_EQ(running.window().result_list()->rowCount(), 0);
}

}  // namespace
}  // namespace torvane::testing
