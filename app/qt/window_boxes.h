// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <initializer_list>

#include "app/shell/window_texts.h"

class QWidget;

// The windows' UTF-8 texts and pixel boxes, as the Qt windows and pages place their controls.
namespace torvane::app {

QString utf8(const char* text);

QRect box_rect(const window_texts::Box& box);

// A closed drop-down choice: as tall as the folder box; the choice's box is the Win32 one,
// which counts the drop-down list in.
QRect closed_choice_rect(const window_texts::Box& choice);

// The smallest rectangle that holds every box.
QRect bounding_rect(std::initializer_list<window_texts::Box> boxes);

// Names `widget` and places it, given in tab control pixels, on a page's holder whose corner
// stands at `origin` of the tab control.
void place(QWidget* widget, const QRect& in_tabs, const QPoint& origin, const char* name);

}  // namespace torvane::app
