// SPDX-License-Identifier: MIT
// The download page's controls, the view the shell writes its rows through, the remembered
// folder and quality, and the two folder buttons.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <set>
#include <vector>

#include "app/qt/download_choices.h"
#include "app/qt/task_progress_delegate.h"
#include "tests/app/qt/app_test_support.h"

namespace torvane::testing {
namespace {

// Each test gets a fresh main window, shown and centred, with its views but no shell. Controls are
// found by objectName, and null comes back if a name does not match.
class DownloadPageTest : public ::testing::Test, public ShownWindow {
 protected:
  QTabWidget* tabs() { return window.findChild<QTabWidget*>(utf8("选择夹1")); }
  QTableWidget* task_list() { return window.findChild<QTableWidget*>(utf8("超级列表框_下载列表")); }

  // The texts of a task list row, column by column.
  QStringList row_texts(int row) {
    QStringList texts;
    for (int column = 0; column < task_list()->columnCount(); ++column) {
      // Every one of the row's cells must exist, or item() returns null and this dereference
      // crashes.
      texts << task_list()->item(row, column)->text();
    }
    return texts;
  }

  void add_rows(std::initializer_list<const char*> names) {
    std::vector<app::DownloadRowTexts> rows;
    // Each name is paired with the quality "mp4超清", both converted to GBK as the shell passes
    // them.
    for (const char* name : names) rows.push_back({gbk(name), gbk("mp4超清")});
    download_view.add_download_rows(rows);
  }
};

QStringList utf8_list(std::initializer_list<const char*> texts) {
  QStringList list;
  for (const char* text : texts) list << utf8(text);
  return list;
}

TEST_F(DownloadPageTest, PageComesSecondAndTheResultListsPageStaysSelected) {
  ASSERT_NE(tabs(), nullptr);
  ASSERT_GE(tabs()->count(), 2);
  EXPECT_EQ(tabs()->tabText(0), utf8("批量解析"));
  EXPECT_EQ(tabs()->tabText(1), utf8("下载"));
  EXPECT_EQ(tabs()->currentIndex(), 0);
  EXPECT_TRUE(window.result_list()->isVisible());
  EXPECT_FALSE(task_list()->isVisible());
}

// Each page's controls show with their page only; the tabs stay clickable above them.
TEST_F(DownloadPageTest, ClickingTheTabsSwapsThePagesControls) {
  QTabBar* bar = tabs()->tabBar();
  // The tab is clicked at its centre on the real tab bar rather than set by index, so the mouse
  // path through the bar is what gets checked.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(tabs()->currentIndex(), 1);
  EXPECT_FALSE(window.result_list()->isVisible());
  EXPECT_TRUE(task_list()->isVisible());
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  EXPECT_EQ(tabs()->currentIndex(), 0);
  EXPECT_TRUE(window.result_list()->isVisible());
  EXPECT_FALSE(task_list()->isVisible());
}

TEST_F(DownloadPageTest, ControlsStandWhereTheyBelongWithTheirTexts) {
  // A control's objectName, its rectangle relative to the central widget, and its expected shown
  // text. A null text skips the text check, while "" expects an empty text.
  struct Control {
    const char* name;
    QRect geometry;  // in the client area
    const char* text;
  };
  // Places count from the tab control's corner (0, 48), as the result list's do.
  const Control controls[] = {
      {"标签_保存到", {9, 80, 48, 20}, "保存到"},
      {"编辑框_保存目录", {57, 77, 330, 24}, ""},
      {"按钮_浏览", {393, 76, 88, 26}, "浏览..."},
      {"标签_清晰度", {9, 111, 48, 20}, "清晰度"},
      {"组合框_清晰度", {57, 108, 110, 24}, "mp4超清"},
      {"按钮_停止", {299, 107, 88, 26}, "停止"},
      {"按钮_打开文件夹", {393, 107, 88, 26}, "打开文件夹"},
      {"超级列表框_下载列表", {9, 140, 472, 204}, nullptr},
  };
  // The download page is shown first, so the visibility checks below hold for its controls.
  download_view.show_download_page();
  const QWidget* client = window.centralWidget();
  for (const Control& control : controls) {
    SCOPED_TRACE(control.name);
    auto* widget = window.findChild<QWidget*>(utf8(control.name));
    ASSERT_NE(widget, nullptr);
    // mapTo walks the parent chain to the central widget. For example, the "保存到" label at (9, 80)
    // sits 9 px in from the left and 32 px below the tab control's corner at y 48.
    EXPECT_EQ(QRect(widget->mapTo(client, QPoint(0, 0)), widget->size()), control.geometry);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(widget->isEnabled());
    if (control.text == nullptr) continue;
    QString shown;
    // Each cast succeeds only for its own widget type, so exactly one of these fills `shown`; any
    // other type leaves it empty.
    if (auto* label = qobject_cast<QLabel*>(widget)) shown = label->text();
    if (auto* button = qobject_cast<QPushButton*>(widget)) shown = button->text();
    if (auto* box = qobject_cast<QLineEdit*>(widget)) shown = box->text();
    if (auto* choice = qobject_cast<QComboBox*>(widget)) shown = choice->currentText();
    EXPECT_EQ(shown, utf8(control.text));
  }
}

TEST_F(DownloadPageTest, QualityChoiceOffersTheSixQualitiesInAddressOrder) {
  const QComboBox* choice = window.download_page().quality_choice;
  QStringList names;
  for (int index = 0; index < choice->count(); ++index) names << choice->itemText(index);
  EXPECT_EQ(names, utf8_list({"flv标清", "flv高清", "flv超清", "mp4标清", "mp4高清", "mp4超清"}));
  EXPECT_FALSE(choice->isEditable());
  // quality_choice() is the combo's current index. The default, 5, is the last entry, "mp4超清", and
  // the value follows the combo when it changes.
  EXPECT_EQ(download_view.quality_choice(), 5);
  window.download_page().quality_choice->setCurrentIndex(1);
  EXPECT_EQ(download_view.quality_choice(), 1);
}

TEST_F(DownloadPageTest, TaskListHasSixTitledColumnsAndNoChecksOrEditing) {
  const QTableWidget* list = task_list();
  const char* const titles[] = {"课程名", "清晰度", "大小", "进度", "速度", "状态"};
  ASSERT_EQ(list->columnCount(), 6);
  int widths = 0;
  for (int column = 0; column < 6; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(list->horizontalHeaderItem(column)->text(), utf8(titles[column]));
    // Each width must come from the shared kTaskColumns table, not be set separately.
    EXPECT_EQ(list->columnWidth(column), app::window_texts::kTaskColumns[column].width);
    widths += list->columnWidth(column);
  }
  // Every column in sight beside the vertical scroll bar: no horizontal scrolling at first.
  EXPECT_LE(widths, list->contentsRect().width() - list->verticalScrollBar()->sizeHint().width());
  // The view addresses rows by index, and sorting or clickable headers would reorder the rows
  // under it.
  EXPECT_FALSE(list->horizontalHeader()->sectionsClickable());
  EXPECT_FALSE(list->isSortingEnabled());
  EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list->rowCount(), 0);
  // A row is added to check the item flags. An invalid CheckStateRole means no check box is drawn
  // at all.
  add_rows({"第一课"});
  for (int column = 0; column < 6; ++column) {
    SCOPED_TRACE(column);
    const QTableWidgetItem* item = list->item(0, column);
    EXPECT_FALSE(item->flags().testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(item->flags().testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(item->data(Qt::CheckStateRole).isValid());
  }
}

TEST_F(DownloadPageTest, RowsStartWithTheirNamesAloneAndTakeProgressAndStateInGbk) {
  // add_download_rows returns the index of the first new row, which is the row count before
  // adding. That is 0 for an empty list, even when no rows are given, and 2 after two rows.
  EXPECT_EQ(download_view.add_download_rows({}), 0);
  add_rows({"第一课：认识“课程”", "第二课"});
  std::vector<app::DownloadRowTexts> more{{gbk("第三课"), gbk("flv标清")}};
  EXPECT_EQ(download_view.add_download_rows(more), 2);
  ASSERT_EQ(task_list()->rowCount(), 3);
  EXPECT_EQ(row_texts(0), utf8_list({"第一课：认识“课程”", "mp4超清", "", "", "", ""}));
  EXPECT_EQ(row_texts(2), utf8_list({"第三课", "flv标清", "", "", "", ""}));

  // The progress holds the size, a permille, a percent text and a speed. Here 450 is stored in
  // column 3 under kPermilleRole beside the text "45%", and the speed goes to column 4.
  download_view.set_row_progress(1, {gbk("12.5 MB"), 450, gbk("45%"), gbk("1.2 MB/s")});
  download_view.set_row_state(1, gbk("下载中"));
  // A state with a full-width colon must survive the GBK round trip whole.
  download_view.set_row_state(2, gbk("失败：磁盘已满"));
  EXPECT_EQ(row_texts(1), utf8_list({"第二课", "mp4超清", "12.5 MB", "45%", "1.2 MB/s", "下载中"}));
  EXPECT_EQ(task_list()->item(1, 3)->data(app::TaskProgressDelegate::kPermilleRole).toInt(), 450);
  EXPECT_EQ(row_texts(2).back(), utf8("失败：磁盘已满"));
  // Row 0 was never given a state, so its last column stays empty.
  EXPECT_EQ(row_texts(0).back(), utf8(""));
}

TEST_F(DownloadPageTest, CallsForMissingRowsChangeNothing) {
  add_rows({"a"});
  // -1, one past the end and far past the end are each ignored: no row is added and no cell is
  // changed.
  for (const int row : {-1, 1, 1000}) {
    SCOPED_TRACE(row);
    // ASCII text is the same in GBK, so these literals need no conversion.
    download_view.set_row_progress(row, {"1 MB", 500, "50%", "1 MB/s"});
    download_view.set_row_state(row, "x");
  }
  EXPECT_EQ(task_list()->rowCount(), 1);
  EXPECT_EQ(row_texts(0), utf8_list({"a", "mp4超清", "", "", "", ""}));
}

TEST_F(DownloadPageTest, PermilleOutsideTheBarIsHeldAtItsEnds) {
  add_rows({"a", "b"});
  // The permille is clamped to 0..1000, so -20 is stored as 0 and 1500 as 1000.
  download_view.set_row_progress(0, {"", -20, "", ""});
  download_view.set_row_progress(1, {"", 1500, "", ""});
  const auto permille = [&](int row) {
    return task_list()->item(row, 3)->data(app::TaskProgressDelegate::kPermilleRole).toInt();
  };
  EXPECT_EQ(permille(0), 0);
  EXPECT_EQ(permille(1), 1000);
}

// The shell updates rows many times a second: each update must reach that row's cells alone,
// so the list repaints no more than what changed.
TEST_F(DownloadPageTest, UpdatingARowChangesThatRowAlone) {
  add_rows({"a", "b", "c"});
  std::set<int> changed_rows;
  // Every row in each dataChanged range is recorded. The list is the context object, so the
  // connection ends with the list.
  QObject::connect(task_list()->model(), &QAbstractItemModel::dataChanged, task_list(),
                   [&](const QModelIndex& from, const QModelIndex& to) {
                     for (int row = from.row(); row <= to.row(); ++row) changed_rows.insert(row);
                   });
  download_view.set_row_progress(1, {"1 MB", 500, "50%", "1 MB/s"});
  download_view.set_row_state(1, gbk("下载中"));
  // Setting both progress and state touches row 1 only.
  EXPECT_EQ(changed_rows, std::set<int>{1});
  changed_rows.clear();
  // The same progress given a second time must emit nothing, so the view has to compare before it
  // writes.
  download_view.set_row_progress(1, {"1 MB", 500, "50%", "1 MB/s"});
  EXPECT_TRUE(changed_rows.empty()) << "an unchanged row signalled";
}

// The colour at a fraction of the progress cell's width, halfway down, of a grabbed row.
QRgb progress_colour(QTableWidget* list, int row, double fraction) {
  // Only the cell's part of the viewport is grabbed. The pixel is sampled at `fraction` of its
  // width, halfway down.
  const QRect cell = list->visualItemRect(list->item(row, 3));
  const QImage image = list->viewport()->grab(cell).toImage();
  return image.pixel(static_cast<int>(image.width() * fraction), image.height() / 2);
}

TEST_F(DownloadPageTest, ProgressCellIsABarFilledToThePermille) {
  download_view.show_download_page();
  // Row 0 has permille 0 with a "0%" text, row 1 half, row 2 full, row 3 is never given progress,
  // and row 4 has permille 0 with no text.
  add_rows({"empty", "half", "full", "not begun", "nothing known"});
  download_view.set_row_progress(0, {"", 0, "0%", ""});
  download_view.set_row_progress(1, {"", 500, "", ""});
  download_view.set_row_progress(2, {"", 1000, "", ""});
  download_view.set_row_progress(4, {"", 0, "", ""});
  QTableWidget* list = task_list();
  // The list must be visible before grabbing, or nothing has been painted.
  ASSERT_TRUE(wait_until([&] { return list->isVisible(); }, 2000));
  const QRgb empty = progress_colour(list, 0, 0.25);
  const QRgb filled = progress_colour(list, 2, 0.25);
  EXPECT_NE(empty, filled);
  // At a quarter across, the half bar matches the full one; at three quarters, it matches the
  // empty one.
  EXPECT_EQ(progress_colour(list, 1, 0.25), filled);
  EXPECT_EQ(progress_colour(list, 1, 0.75), progress_colour(list, 0, 0.75));
  EXPECT_EQ(progress_colour(list, 2, 0.75), filled);
  // Without a permille or a text the cell is drawn as one never given any, not as an empty bar.
  const auto cell_image = [&](int row) {
    return list->viewport()->grab(list->visualItemRect(list->item(row, 3))).toImage();
  };
  EXPECT_TRUE(cell_image(4) == cell_image(3));
}

TEST_F(DownloadPageTest, ShowingThePageSelectsIt) {
  download_view.show_download_page();
  // show_download_page selects tab 1 itself, with no click.
  EXPECT_EQ(tabs()->currentIndex(), 1);
  EXPECT_TRUE(task_list()->isVisible());
  EXPECT_FALSE(window.result_list()->isVisible());
}

// A folder's name may hold characters GBK lacks; the shell gets them whole, in UTF-8.
TEST_F(DownloadPageTest, FolderComesAsUtf8) {
  window.download_page().folder_box->setText(utf8("/tmp/下载/🎬 Ελληνικά 한국어"));
  // download_folder() returns UTF-8 bytes, compared here against the same literal.
  EXPECT_EQ(download_view.download_folder(), "/tmp/下载/🎬 Ελληνικά 한국어");
}

// The settings of the test run's own folder (see test_main.cpp), emptied before each test.
class RememberedChoicesTest : public ::testing::Test {
 protected:
  RememberedChoicesTest() {
    // Each test starts with no stored folder or quality. The sync writes the cleared state out
    // before a shell reads it.
    settings().clear();
    settings().sync();
  }

  // A new QSettings object is made on each call, under the organisation and application names the
  // tests below expect the program to store under.
  static QSettings settings() { return QSettings(utf8("Torvane"), utf8("Torvane")); }
};

TEST_F(RememberedChoicesTest, FirstRunShowsTheDownloadsFolderAndBestQuality) {
  RunningShell running;
  const QString expected =
      QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + utf8("/Torvane");
  EXPECT_EQ(running.window().download_page().folder_box->text(), expected);
  EXPECT_EQ(running.download_view().download_folder(), expected.toStdString());
  EXPECT_EQ(running.download_view().quality_choice(), 5);
}

TEST_F(RememberedChoicesTest, FolderAndQualityCarryOverToTheNextWindow) {
  const QString folder = utf8("/tmp/课程/下载");
  {
    RunningShell first;
    first.window().download_page().folder_box->setText(folder);
    first.window().download_page().quality_choice->setCurrentIndex(1);
  }
  RunningShell second;
  EXPECT_EQ(second.window().download_page().folder_box->text(), folder);
  EXPECT_EQ(second.download_view().quality_choice(), 1);
}

TEST_F(RememberedChoicesTest, UnusableStoredValuesFallBackToTheDefaults) {
  struct Stored {
    const char* name;
    QVariant folder;
    QVariant quality;
  };
  // Quality 6 is one past the last index, 5; -1 is below the first; "mp4" is not a number; and an
  // empty folder string is not a usable folder.
  const Stored cases[] = {
      {"quality past the list", QVariant(), QVariant(6)},
      {"negative quality", QVariant(), QVariant(-1)},
      {"quality not a number", QVariant(), QVariant(utf8("mp4"))},
      {"empty folder", QVariant(QString()), QVariant(5)},
  };
  for (const Stored& stored : cases) {
    SCOPED_TRACE(stored.name);
    {
      // Scoped so the QSettings object is destroyed, and its values written, before the shell
      // reads them.
      QSettings written = settings();
      written.setValue(utf8("download/folder"), stored.folder);
      written.setValue(utf8("download/quality"), stored.quality);
    }
    RunningShell running;
    EXPECT_EQ(running.window().download_page().folder_box->text(),
              app::download_choices::default_folder());
    EXPECT_EQ(running.download_view().quality_choice(), 5);
  }
}

class FolderButtonsTest : public ::testing::Test {
 protected:
  QLineEdit* folder_box() { return running.window().download_page().folder_box; }
  app::FolderButtons& buttons() { return running.shell().folder_buttons(); }

  // Each folder-button test gets its own running shell and its own scratch folder.
  RunningShell running;
  QTemporaryDir scratch;
};

TEST_F(FolderButtonsTest, BrowseStartsAtTheFolderAndTakesTheChoiceUnlessCancelled) {
  folder_box()->setText(utf8("/tmp/起点"));
  QStringList starts;
  QString answer = utf8("/srv/视频");
  // The folder dialog is replaced by a function that records where it was started and returns
  // `answer`. An empty answer stands for a cancel, which leaves the box unchanged.
  buttons().choose_folder = [&](QWidget* parent, const QString& start) {
    EXPECT_EQ(parent, &running.window());
    starts << start;
    return answer;
  };
  running.window().download_page().browse_button->click();
  EXPECT_EQ(folder_box()->text(), utf8("/srv/视频"));
  answer.clear();  // cancelled
  running.window().download_page().browse_button->click();
  EXPECT_EQ(folder_box()->text(), utf8("/srv/视频"));
  // The second browse starts from the folder chosen by the first.
  EXPECT_EQ(starts, utf8_list({"/tmp/起点", "/srv/视频"}));
  // Chosen, the folder is remembered as a typed one is.
  RunningShell next;
  EXPECT_EQ(next.window().download_page().folder_box->text(), utf8("/srv/视频"));
}

TEST_F(FolderButtonsTest, OpenFolderMakesAMissingFolderThenShowsIt) {
  ASSERT_TRUE(scratch.isValid());
  // Two nested levels that do not exist yet, so opening the folder has to create its parents too.
  const QString folder = scratch.filePath(utf8("课程/第一章"));
  folder_box()->setText(folder);
  QList<QUrl> shown;
  // show_folder is replaced so the test only records the URL and opens nothing.
  buttons().show_folder = [&](const QUrl& url) { shown << url; };
  running.window().download_page().open_folder_button->click();
  EXPECT_TRUE(QDir(folder).exists());
  EXPECT_EQ(shown, QList<QUrl>{QUrl::fromLocalFile(folder)});
}

// With an empty box, nothing is shown.
TEST_F(FolderButtonsTest, OpenFolderWithAnEmptyBoxDoesNothing) {
  folder_box()->clear();
  bool shown = false;
  buttons().show_folder = [&](const QUrl&) { shown = true; };
  running.window().download_page().open_folder_button->click();
  EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace torvane::testing
