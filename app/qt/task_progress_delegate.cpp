// SPDX-License-Identifier: MIT
#include "app/qt/task_progress_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionProgressBar>
#include <algorithm>

namespace torvane::app {

void TaskProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const int permille = index.data(kPermilleRole).toInt();
  const QString text = index.data(Qt::DisplayRole).toString();
  // Zero or negative progress with an empty label falls back to the default drawing, so a cell
  // with nothing to show keeps the plain look and its selection.
  if (permille <= 0 && text.isEmpty()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The widget's own style draws the bar when the cell belongs to a widget; a paint with no widget
  // uses the application's style.
  const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
  // The row's selection first, so a selected row stays marked behind the bar.
  QStyleOptionViewItem background = option;
  initStyleOption(&background, index);
  // The text is cleared here because the bar draws it; otherwise it would appear twice, once under
  // the bar.
  background.text.clear();
  style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

  QStyleOptionProgressBar bar;
  bar.direction = option.direction;
  bar.palette = option.palette;
  bar.fontMetrics = option.fontMetrics;
  bar.state = (option.state & QStyle::State_Enabled) | QStyle::State_Horizontal;
  // The one-pixel inset leaves a rim of the cell's background, and its selection, visible around
  // the bar.
  bar.rect = option.rect.adjusted(1, 1, -1, -1);
  bar.minimum = 0;
  bar.maximum = kFull;
  // A stored 1200 draws as a full bar of 1000; a negative value reaches here only with a label and
  // then draws an empty bar.
  bar.progress = std::clamp(permille, 0, kFull);
  bar.text = text;
  bar.textVisible = true;
  bar.textAlignment = Qt::AlignCenter;
  style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
}

}  // namespace torvane::app
