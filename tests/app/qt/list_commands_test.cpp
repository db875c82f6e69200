// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

#include "tests/app/qt/app_test_support.h"

namespace torvane::testing {
namespace {

// Three rows whose cells say where they stand ("r1c4" ...), row 0 and row 2 checked, row 1
// selected; row 2 has an empty flv-hd cell (column 3).
class ListCommandsTest : public ::testing::Test {
 protected:
  // Column 0 holds the row number "1" to "3", and columns 1 to 8 come from cell_text.
  ListCommandsTest() {
    app::WindowView& view = running.view();
    for (int row = 0; row < 3; ++row) {
      view.append_row(std::to_string(row + 1));
      for (int column = 1; column < 9; ++column) view.set_cell(row, column, cell_text(row, column));
    }
    // Clearing row 2's flv-hd cell gives the export tests a checked row with nothing to export.
    view.set_cell(2, 3, "");
    view.set_check_state(0, 1);
    view.set_check_state(2, 1);
    running.window().result_list()->selectRow(1);
    // The clipboard is seeded, so a test can tell a clipboard the command emptied from one it
    // never touched.
    QGuiApplication::clipboard()->setText(utf8("old contents"));
  }

  static text::Text cell_text(int row, int column) {
    // Column 1 holds a GBK lesson name such as "第2课" for row 1; every other column holds its
    // position, e.g. row 0, column 3 gives "r0c3".
    if (column == 1) return gbk("第") + std::to_string(row + 1) + gbk("课");
    return "r" + std::to_string(row) + "c" + std::to_string(column);
  }

  static QString clipboard() { return QGuiApplication::clipboard()->text(); }

  void trigger(const char* name) { trigger_action(&running.window(), name); }

  // Returns one state per row, in row order, so a whole list can be compared at once, e.g. {1, 0,
  // 1} after construction.
  std::vector<int> check_states() {
    std::vector<int> states;
    for (int row = 0; row < running.view().row_count(); ++row) {
      states.push_back(running.view().check_state(row));
    }
    return states;
  }

  RunningShell running;
};

struct CopyCase {
  const char* action;
  int column;
};

TEST_F(ListCommandsTest, CurrentRowCopiesPutTheCellAndNoHint) {
  // Row 1 is the selected row, so each copy must put cell_text(1, column) on the clipboard; column
  // 2 has no copy action.
  const CopyCase cases[] = {{"复制课程名", 1},  {"flv标清地址", 3}, {"flv高清地址", 4},
                            {"flv超清地址", 5}, {"mp4标清地址", 6}, {"mp4高清地址", 7},
                            {"mp4超清地址", 8}};
  const text::Text hint_before = running.view().status_text(0);
  for (const CopyCase& copy : cases) {
    SCOPED_TRACE(copy.action);
    trigger(copy.action);
    EXPECT_EQ(clipboard(), qt(cell_text(1, copy.column)));
  }
  // Current-row copies leave the hint alone, unlike the exports below, and they change no check
  // state.
  EXPECT_EQ(running.view().status_text(0), hint_before);
  EXPECT_EQ(check_states(), (std::vector<int>{1, 0, 1}));
}

TEST_F(ListCommandsTest, LessonNameCopiesExactlyAsShown) {
  trigger("复制课程名");
  // The GBK cell text must reach the clipboard as the same characters, not as raw bytes.
  EXPECT_EQ(clipboard(), utf8("第2课"));
}

TEST_F(ListCommandsTest, CurrentRowCopyOfAnEmptyCellEmptiesTheClipboard) {
  running.window().result_list()->selectRow(2);
  trigger("flv标清地址");
  // An empty cell empties the clipboard rather than leaving "old contents" in place.
  EXPECT_EQ(clipboard(), QString());
}

TEST_F(ListCommandsTest, ExportsListTheCheckedRowsEachAfterALineBreak) {
  const CopyCase cases[] = {{"flv标清下载", 3}, {"flv高清下载", 4}, {"flv超清下载", 5},
                            {"mp4标清下载", 6}, {"mp4高清下载", 7}, {"mp4超清下载", 8}};
  for (const CopyCase& copy : cases) {
    SCOPED_TRACE(copy.action);
    // The hint is cleared before each trigger, so the check below proves that this trigger wrote
    // it.
    running.view().set_status_text(0, "");
    trigger(copy.action);
    // Each checked row adds "\r\n" followed by its cell, e.g. mp4超清下载 gives "\r\nr0c8\r\nr2c8";
    // row 2's flv-hd cell is empty, so there only the line break remains.
    const text::Text expected = "\r\n" + cell_text(0, copy.column) + "\r\n" +
                                (copy.column == 3 ? text::Text() : cell_text(2, copy.column));
    EXPECT_EQ(clipboard(), qt(expected));
    EXPECT_EQ(running.view().status_text(0), gbk("软件提示：下载地址已复制"));
  }
}

struct ExportCase {
  const char* name;
  std::vector<int> checked;  // check state of rows 0 to 2
  const char* action;
  const char* clipboard;
};

TEST_F(ListCommandsTest, ExportsOfSmallSelectionsStillHint) {
  const ExportCase cases[] = {
      {"an empty cell gives a bare line break", {1, 0, 1}, "flv标清下载", "\r\nr0c3\r\n"},
      {"no row checked empties the clipboard", {0, 0, 0}, "mp4超清下载", ""},
      {"one checked row", {1, 0, 0}, "mp4超清下载", "\r\nr0c8"},
  };
  for (const ExportCase& export_case : cases) {
    SCOPED_TRACE(export_case.name);
    for (int row = 0; row < 3; ++row) {
      // The states come from the case table, and each case overwrites those of the one before.
      running.view().set_check_state(row, export_case.checked[static_cast<std::size_t>(row)]);
    }
    QGuiApplication::clipboard()->setText(utf8("old contents"));
    running.view().set_status_text(0, "");
    trigger(export_case.action);
    // Even with nothing to export, the clipboard is replaced (by an empty text), and the hint
    // still appears.
    EXPECT_EQ(clipboard(), utf8(export_case.clipboard));
    EXPECT_EQ(running.view().status_text(0), gbk("软件提示：下载地址已复制"));
  }
}

TEST_F(ListCommandsTest, CheckAllAlternatesWhateverWasCheckedByHand) {
  // check_all_next is true after start-up, so the first trigger checks every row, whatever was
  // checked by hand.
  trigger("全选/反选");
  EXPECT_EQ(check_states(), (std::vector<int>{1, 1, 1}));
  // Unchecking one row by hand does not change the turn: the next trigger unchecks all rows, and
  // the one after checks them all again.
  running.view().set_check_state(1, 0);
  trigger("全选/反选");
  EXPECT_EQ(check_states(), (std::vector<int>{0, 0, 0}));
  running.view().set_check_state(0, 1);
  trigger("全选/反选");
  EXPECT_EQ(check_states(), (std::vector<int>{1, 1, 1}));
  // Three triggers from true leave the turn at false, ready to uncheck next.
  EXPECT_FALSE(running.check_all_next);
}

TEST_F(ListCommandsTest, CheckAllOnAnEmptyListStillFlipsTheTurn) {
  running.view().delete_all_rows();
  // The turn flips even with no rows to change, so the later trigger on two rows unchecks them and
  // flips the turn back to true.
  trigger("全选/反选");
  EXPECT_FALSE(running.check_all_next);
  running.view().append_row("1");
  running.view().append_row("2");
  running.view().set_check_state(1, 1);
  trigger("全选/反选");  // the turn now unchecks
  EXPECT_EQ(check_states(), (std::vector<int>{0, 0}));
  EXPECT_TRUE(running.check_all_next);
}

// Sends the list the context-menu event a right click makes at `at` (viewport coordinates).
void right_click(QTableWidget* list, const QPoint& at) {
  // The click moves the selection to the row under the pointer; the context-menu event is then
  // sent by hand to the same viewport, so the list's menu handler runs at that point.
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(list->viewport(), &event);
}

TEST_F(ListCommandsTest, RightClickOnARowSelectsItAndOpensTheMenuBesideThePointer) {
  QTableWidget* list = running.window().result_list();
  // The point is the centre of row 2's lesson-name cell, in viewport coordinates.
  const QPoint at = list->visualItemRect(list->item(2, 1)).center();
  right_click(list, at);
  QMenu* menu = running.window().list_menu();
  // The menu may open from a queued event, so the test polls for up to 2 s rather than checking at
  // once.
  ASSERT_TRUE(wait_until([&] { return menu->isVisible(); }, 2000));
  EXPECT_EQ(running.view().current_row(), 2);
  // The menu opens 3 px right of and 3 px below the pointer, in global coordinates.
  EXPECT_EQ(menu->pos(), list->viewport()->mapToGlobal(at) + QPoint(3, 3));
  menu->hide();
}

TEST_F(ListCommandsTest, PickingAnItemWithTheMouseRunsItsCommandOnceAfterTheMenuCloses) {
  QTableWidget* list = running.window().result_list();
  QMenu* menu = running.window().list_menu();
  right_click(list, list->visualItemRect(list->item(1, 1)).center());
  ASSERT_TRUE(wait_until([&] { return menu->isVisible(); }, 2000));
  QAction* toggle = find_enabled_action(&running.window(), "全选/反选");
  bool menu_open_when_run = true;
  // The slot records whether the menu was still visible at the moment the command ran.
  QObject::connect(toggle, &QAction::triggered, menu,
                   [&] { menu_open_when_run = menu->isVisible(); });
  // actionGeometry is in the menu's own coordinates, which is what the click needs.
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(toggle).center());
  ASSERT_TRUE(wait_until([&] { return !menu->isVisible(); }, 2000));
  // Run twice, it would have checked and unchecked every row again.
  EXPECT_EQ(check_states(), (std::vector<int>{1, 1, 1}));
  EXPECT_FALSE(menu_open_when_run);
}

TEST_F(ListCommandsTest, NoMenuWithoutACurrentRow) {
  QTableWidget* list = running.window().result_list();
  // With no selection, the list has no current row, as current_row() reports -1.
  list->clearSelection();
  // Calling the menu directly also opens nothing while no row is current.
  running.shell().show_list_menu(QPoint(100, 100));
  EXPECT_FALSE(running.window().list_menu()->isVisible());
  // A right click on empty space below the rows selects nothing either.
  right_click(list, QPoint(200, list->viewport()->height() - 5));
  // Pending events are handled first, so a queued selection change or menu would show up in the
  // checks below.
  QCoreApplication::processEvents();
  EXPECT_EQ(running.view().current_row(), -1);
  EXPECT_FALSE(running.window().list_menu()->isVisible());
}

}  // namespace
}  // namespace torvane::testing
