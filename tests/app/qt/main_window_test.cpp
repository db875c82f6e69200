// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>

#include "app/qt/main_window.h"
#include "app/qt/window_view.h"
#include "tests/app/qt/app_test_support.h"

namespace torvane::testing {
namespace {

// A window as the program opens it, before the start-up check has written anything.
class MainWindowTest : public ::testing::Test, public ShownWindow {};

TEST_F(MainWindowTest, FrameIsFixedWithMinimiseButNoMaximise) {
  EXPECT_EQ(window.windowTitle(), utf8("Torvane"));
  // frameGeometry includes the window frame, so 498 x 453 is the outer size, frame and all.
  EXPECT_EQ(window.frameGeometry().size(), QSize(498, 453));
  // Equal minimum and maximum sizes make the size fixed.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(MainWindowTest, ControlsStandWhereTheyBelongWithTheirStartingText) {
  // A null text means the widget shows no text of its own, so only its place and visibility are
  // checked.
  struct Control {
    const char* name;
    QRect geometry;
    const char* text;
  };
  // Places in the client area, as the Win32 window has them.
  const Control controls[] = {
      {"标签1", {8, 8, 56, 24}, "页面地址"},
      {"编辑框_视频地址", {64, 6, 320, 24}, ""},
      {"按钮_解析", {391, 5, 96, 32}, "解析"},
      {"选择夹1", {0, 48, 488, 328}, nullptr},
      // (9, 26) from the tab control's corner, not from the top of its page below the tabs.
      {"超级列表框_批量解析列表", {9, 74, 472, 270}, nullptr},
  };
  // Geometries are measured from the central widget, which stands for the client area.
  const QWidget* client = window.centralWidget();
  for (const Control& control : controls) {
    SCOPED_TRACE(control.name);
    auto* widget = window.findChild<QWidget*>(utf8(control.name));
    ASSERT_NE(widget, nullptr);
    // Mapping the widget's origin gives its corner relative to the client area, whatever widgets
    // lie in between.
    EXPECT_EQ(QRect(widget->mapTo(client, QPoint(0, 0)), widget->size()), control.geometry);
    EXPECT_TRUE(widget->isVisible());
    if (control.text == nullptr) continue;
    QString shown;
    // Whichever of the three widget types matches supplies the text; any other type leaves it
    // empty.
    if (auto* label = qobject_cast<QLabel*>(widget)) shown = label->text();
    if (auto* button = qobject_cast<QPushButton*>(widget)) shown = button->text();
    if (auto* box = qobject_cast<QLineEdit*>(widget)) shown = box->text();
    EXPECT_EQ(shown, utf8(control.text));
  }
  auto* tabs = window.findChild<QTabWidget*>(utf8("选择夹1"));
  // Only the first tab's title is checked here.
  ASSERT_EQ(tabs->count(), 3);  // the download page comes second, the account page third
  EXPECT_EQ(tabs->tabText(0), utf8("批量解析"));
  // The parse button starts enabled even though the address box starts locked.
  EXPECT_TRUE(window.findChild<QPushButton*>(utf8("按钮_解析"))->isEnabled());
}

// Placed from the tab control's corner, the list still stands wholly on the page, below the
// tabs, and above the status line.
TEST_F(MainWindowTest, ListStandsOnThePageClearOfTheTabsAndTheStatusLine) {
  auto* tabs = window.findChild<QTabWidget*>(utf8("选择夹1"));
  ASSERT_NE(tabs, nullptr);
  const QWidget* page = tabs->widget(0);
  const QTableWidget* list = window.result_list();
  // Both boxes are mapped into window coordinates, so containment compares like with like.
  const QRect page_box(page->mapTo(&window, QPoint(0, 0)), page->size());
  const QRect list_box(list->mapTo(&window, QPoint(0, 0)), list->size());
  EXPECT_TRUE(page_box.contains(list_box)) << "page " << page_box.x() << "," << page_box.y() << " "
                                           << page_box.width() << "x" << page_box.height();
  // QRect::bottom() is the last row of pixels, so being strictly less than the status bar's top
  // means the list and the status bar do not overlap.
  EXPECT_LT(list_box.bottom(), window.statusBar()->mapTo(&window, QPoint(0, 0)).y());
}

TEST_F(MainWindowTest, AddressBoxStartsLocked) {
  EXPECT_FALSE(window.findChild<QLineEdit*>(utf8("编辑框_视频地址"))->isEnabled());
}

TEST_F(MainWindowTest, StatusLineStartsWithHintAndVersionParts) {
  ASSERT_NE(window.findChild<QWidget*>(utf8("状态条_提示")), nullptr);
  // status_text returns GBK text, hence the comparison with gbk().
  EXPECT_EQ(view.status_text(0), gbk("软件提示："));
  EXPECT_EQ(view.status_text(1), gbk("软件版本：1.0 最新版本"));
  // The hint part is 250 px wide; the version part may be narrower but no wider.
  EXPECT_EQ(window.status_part(0)->width(), 250);
  EXPECT_LE(window.status_part(1)->width(), 250);
}

TEST_F(MainWindowTest, EmptyHintLeavesOnlyThePrefix) {
  // An empty hint after "x" must reset the hint to the bare prefix, not leave "x" standing.
  course::show_hint(view, "x");
  course::show_hint(view, "");
  EXPECT_EQ(view.status_text(0), gbk("软件提示："));
  EXPECT_EQ(view.status_text(1), gbk("软件版本：1.0 最新版本"));
}

TEST_F(MainWindowTest, MenuBarHoldsOnlyTheMenuWithAbout) {
  const QList<QAction*> top = window.menuBar()->actions();
  ASSERT_EQ(top.size(), 1);
  EXPECT_EQ(top[0]->text(), utf8("菜单"));
  ASSERT_NE(top[0]->menu(), nullptr);
  const QList<QAction*> items = top[0]->menu()->actions();
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0]->text(), utf8("关于(&A)"));
  EXPECT_FALSE(window.list_menu()->isVisible());
}

// Besides collecting the texts, this checks that no item is a separator, is checkable or has a
// shortcut.
QStringList texts_of(const QMenu* menu) {
  QStringList texts;
  for (const QAction* action : menu->actions()) {
    EXPECT_FALSE(action->isSeparator());
    EXPECT_FALSE(action->isCheckable());
    EXPECT_TRUE(action->shortcut().isEmpty());
    texts << action->text();
  }
  return texts;
}

QStringList utf8_list(std::initializer_list<const char*> texts) {
  QStringList list;
  for (const char* text : texts) list << utf8(text);
  return list;
}

TEST_F(MainWindowTest, RightClickMenuHoldsFiveItemsAndTwoSubmenusWithDownloadLast) {
  const QMenu* menu = window.list_menu();
  EXPECT_EQ(menu->objectName(), utf8("右键菜单"));
  EXPECT_EQ(texts_of(menu),
            utf8_list({"复制课程名", "复制下载地址", "导出下载列表", "全选/反选", "下载选中"}));
  const QList<QAction*> items = menu->actions();
  ASSERT_EQ(items.size(), 5);
  // Items 1 and 2 open submenus; the other three run commands directly.
  ASSERT_NE(items[1]->menu(), nullptr);
  ASSERT_NE(items[2]->menu(), nullptr);
  EXPECT_EQ(texts_of(items[1]->menu()), utf8_list({"flv标清地址", "flv高清地址", "flv超清地址",
                                                   "mp4标清地址", "mp4高清地址", "mp4超清地址"}));
  EXPECT_EQ(texts_of(items[2]->menu()), utf8_list({"flv标清下载", "flv高清下载", "flv超清下载",
                                                   "mp4标清下载", "mp4高清下载", "mp4超清下载"}));
}

TEST_F(MainWindowTest, ResultListHasNineTitledColumnsAndNoEditingOrSorting) {
  const QTableWidget* list = window.result_list();
  const struct {
    const char* title;
    int width;
  } columns[] = {{"编号", 50},        {"课程名", 150},     {"课程ID", 80},
                 {"flv标清下载", 80}, {"flv高清下载", 80}, {"flv超清下载", 80},
                 {"mp4标清下载", 80}, {"mp4高清下载", 80}, {"mp4超清下载", 80}};
  ASSERT_EQ(list->columnCount(), 9);
  for (int column = 0; column < 9; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(list->horizontalHeaderItem(column)->text(), utf8(columns[column].title));
    EXPECT_EQ(list->columnWidth(column), columns[column].width);
  }
  EXPECT_TRUE(list->horizontalHeader()->isVisible());
  // Header sections that cannot be clicked, together with sorting off, keep the row order as the
  // program writes it.
  EXPECT_FALSE(list->horizontalHeader()->sectionsClickable());
  EXPECT_TRUE(list->showGrid());
  EXPECT_FALSE(list->isSortingEnabled());
  EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(list->rowCount(), 0);
}

TEST_F(MainWindowTest, ListOperationsAnswerForMissingRowsAndColumns) {
  EXPECT_EQ(view.current_row(), -1);
  // append_row returns the index of the row it added.
  EXPECT_EQ(view.append_row("1"), 0);
  EXPECT_EQ(view.append_row("2"), 1);
  EXPECT_EQ(view.row_count(), 2);
  EXPECT_EQ(view.check_state(0), 0);  // new rows are unchecked
  // A missing row gives -1, which differs from the 0 of an unchecked row.
  EXPECT_EQ(view.check_state(2), -1);
  EXPECT_EQ(view.check_state(-1), -1);
  // A missing row or column (column 9 lies past the nine columns) reads as empty text.
  EXPECT_EQ(view.cell(-1, 0), "");
  EXPECT_EQ(view.cell(0, 9), "");
  EXPECT_EQ(view.cell(0, 0), "1");
  // A write to row 5, beyond the two rows, must not fail.
  view.set_cell(5, 1, "ignored");
  view.set_check_state(1, 1);
  EXPECT_EQ(view.check_state(1), 1);
  // A focus cell without a selection is no current row.
  window.result_list()->setCurrentCell(1, 0, QItemSelectionModel::NoUpdate);
  EXPECT_EQ(view.current_row(), -1);
  window.result_list()->selectRow(1);
  EXPECT_EQ(view.current_row(), 1);
  view.delete_all_rows();
  EXPECT_EQ(view.row_count(), 0);
  // Deleting every row also leaves no current row.
  EXPECT_EQ(view.current_row(), -1);
}

TEST_F(MainWindowTest, CellsCarryGbkTextBothWays) {
  // A full-width colon and curly quotes, all of which GBK can hold, must survive the trip to the
  // cell and back unchanged.
  const text::Text name = gbk("第一课：认识“课程”");
  view.append_row("1");
  view.set_cell(0, 1, name);
  EXPECT_EQ(window.result_list()->item(0, 1)->text(), utf8("第一课：认识“课程”"));
  EXPECT_EQ(view.cell(0, 1), name);
}

}  // namespace
}  // namespace torvane::testing
