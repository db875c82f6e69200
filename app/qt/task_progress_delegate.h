// SPDX-License-Identifier: MIT
#pragma once

#include <QStyledItemDelegate>

namespace torvane::app {

// Draws a task list cell as the style's progress bar: the bar is filled to the permille the
// item holds under kPermilleRole and carries the item's text. A cell with neither (a task not
// begun, or one that failed before its first byte) stays an empty cell.
class TaskProgressDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kPermilleRole = Qt::UserRole;
  static constexpr int kFull = 1000;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace torvane::app
