// SPDX-License-Identifier: MIT
#include "app/qt/window_boxes.h"

#include <QWidget>

namespace torvane::app {

QString utf8(const char* text) { return QString::fromUtf8(text); }

QRect box_rect(const window_texts::Box& box) { return {box.x, box.y, box.width, box.height}; }

// Keeps the choice's x, y and width and cuts only its height, down to the folder box's.
QRect closed_choice_rect(const window_texts::Box& choice) {
  QRect rect = box_rect(choice);
  rect.setHeight(window_texts::kFolderBoxBox.height);
  return rect;
}

// Starts from a null QRect; uniting with a null rect gives the other one, so the first box sets
// the start, and no boxes give a null rect.
QRect bounding_rect(std::initializer_list<window_texts::Box> boxes) {
  QRect rect;
  for (const window_texts::Box& box : boxes) rect |= box_rect(box);
  return rect;
}

// For example, a box at (30,40) in the tab control with origin (10,20) lands at (20,20) on the
// holder.
void place(QWidget* widget, const QRect& in_tabs, const QPoint& origin, const char* name) {
  widget->setObjectName(utf8(name));
  widget->setGeometry(in_tabs.translated(-origin));
}

}  // namespace torvane::app
