// SPDX-License-Identifier: MIT
#include "app/outer_size.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace torvane::app {
namespace {
constexpr qint64 kSettleMs = 2000;  // how long a frame may take to appear after showing
}

OuterSizeKeeper::OuterSizeKeeper(QWidget& window, QSize outer_size)
    : QObject(&window), window_(window), outer_size_(outer_size) {
  window_.setFixedSize(outer_size_);
  window_.installEventFilter(this);
}

bool OuterSizeKeeper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
    if (event->type() == QEvent::Show) {
      since_shown_.start();
      fit();
    } else if (event->type() == QEvent::Move && !frame_known_ && since_shown_.isValid() &&
               since_shown_.elapsed() < kSettleMs) {
      fit();
    }
  }
  return QObject::eventFilter(watched, event);
}

void OuterSizeKeeper::fit() {
  const QSize frame = window_.frameGeometry().size() - window_.geometry().size();
  frame_known_ = frame != QSize(0, 0);
  window_.setFixedSize(outer_size_ - frame);
  if (const QScreen* screen = window_.screen()) {
    QRect outer(QPoint(), outer_size_);
    outer.moveCenter(screen->availableGeometry().center());
    window_.move(outer.topLeft());
  }
}

}  // namespace torvane::app
