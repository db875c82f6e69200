// SPDX-License-Identifier: MIT
#include "app/qt/download_page.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "app/qt/task_progress_delegate.h"
#include "app/qt/window_boxes.h"
#include "app/shell/window_texts.h"

namespace torvane::app {
namespace {

namespace texts = window_texts;

// The smallest rectangle of the tab control that holds every control of the page.
QRect controls_rect() {
  // The quality choice is left out of the list and added through closed_choice_rect, the same
  // rectangle it is placed with below, so the holder is sized by the closed combo box.
  return bounding_rect({texts::kFolderLabelBox, texts::kFolderBoxBox, texts::kBrowseButtonBox,
                        texts::kQualityLabelBox, texts::kStopButtonBox, texts::kOpenFolderButtonBox,
                        texts::kTaskListBox}) |
         closed_choice_rect(texts::kQualityChoiceBox);
}

// Read-only list with single whole-row selection, fixed unclickable headers titled and sized from
// kTaskColumns, and a TaskProgressDelegate for the progress column that the list owns as its
// parent.
QTableWidget* new_task_list(QWidget* parent) {
  auto* list = new QTableWidget(0, texts::kTaskColumnCount, parent);
  list->setFrameShape(QFrame::StyledPanel);
  list->setFrameShadow(QFrame::Sunken);
  list->setShowGrid(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSortingEnabled(false);
  list->setWordWrap(false);
  list->verticalHeader()->hide();
  // Rows are 20 pixels high; the row-number header is hidden, so only the column headers show.
  list->verticalHeader()->setDefaultSectionSize(20);
  QHeaderView* header = list->horizontalHeader();
  header->setSectionsClickable(false);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int column = 0; column < texts::kTaskColumnCount; ++column) {
    const texts::ListColumn& task_column = texts::kTaskColumns[column];
    auto* title = new QTableWidgetItem(utf8(task_column.title));
    title->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->setHorizontalHeaderItem(column, title);
    list->setColumnWidth(column, task_column.width);
  }
  list->setItemDelegateForColumn(texts::kTaskProgressColumn, new TaskProgressDelegate(list));
  // Fixed white background and black text, so the list keeps these colours whatever palette the
  // style gives.
  QPalette colours = list->palette();
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  list->setPalette(colours);
  return list;
}

}  // namespace

DownloadPage DownloadPage::build(QTabWidget& tabs) {
  // The page widget stays empty and only supplies the tab; its controls live in `controls`, a
  // child of the tab control.
  auto* page = new QWidget();
  page->setObjectName(utf8(texts::kDownloadTabPage));
  tabs.addTab(page, utf8(texts::kDownloadTabPage));

  DownloadPage built;
  // The holder is the tab control's child above the pages, as the result list is, and covers
  // only the controls, so the tabs themselves stay clickable.
  const QRect holder = controls_rect();
  // Each box counts from the tab control's corner while the controls sit inside the holder, so
  // place() gets this origin with every box.
  const QPoint origin = holder.topLeft();
  built.controls = new QWidget(&tabs);
  built.controls->setObjectName(QStringLiteral("download_controls"));
  built.controls->setGeometry(holder);

  QWidget* parent = built.controls;
  place(new QLabel(utf8(texts::kFolderLabel), parent), box_rect(texts::kFolderLabelBox), origin,
        "标签_保存到");
  built.folder_box = new QLineEdit(parent);
  place(built.folder_box, box_rect(texts::kFolderBoxBox), origin, "编辑框_保存目录");
  built.browse_button = new QPushButton(utf8(texts::kBrowseButton), parent);
  place(built.browse_button, box_rect(texts::kBrowseButtonBox), origin, "按钮_浏览");
  place(new QLabel(utf8(texts::kQualityLabel), parent), box_rect(texts::kQualityLabelBox), origin,
        "标签_清晰度");
  built.quality_choice = new QComboBox(parent);
  place(built.quality_choice, closed_choice_rect(texts::kQualityChoiceBox), origin,
        "组合框_清晰度");
  // One item per entry of course::kQualityTable, in the table's order, so a choice index is also
  // an index into that table.
  for (const course::QualityNames& quality : course::kQualityTable) {
    built.quality_choice->addItem(utf8(quality.label_utf8));
  }
  // As many visible items as there are qualities, so the open list needs no scroll bar.
  built.quality_choice->setMaxVisibleItems(static_cast<int>(course::kQualityTable.size()));
  // Starting choice; download_choices::remember() can later replace it with the stored one.
  built.quality_choice->setCurrentIndex(texts::kDefaultQualityChoice);
  built.stop_button = new QPushButton(utf8(texts::kStopButton), parent);
  place(built.stop_button, box_rect(texts::kStopButtonBox), origin, "按钮_停止");
  built.open_folder_button = new QPushButton(utf8(texts::kOpenFolderButton), parent);
  place(built.open_folder_button, box_rect(texts::kOpenFolderButtonBox), origin, "按钮_打开文件夹");
  built.task_list = new_task_list(parent);
  place(built.task_list, box_rect(texts::kTaskListBox), origin, "超级列表框_下载列表");

  // Hidden unless this page is already current; from then on MainWindow's currentChanged handler
  // shows and hides it.
  built.controls->setVisible(tabs.currentIndex() == kPageIndex);
  return built;
}

}  // namespace torvane::app
