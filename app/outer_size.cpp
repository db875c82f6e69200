// SPDX-License-Identifier: MIT
#include "app/outer_size.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace torvane::app {
namespace {
constexpr qint64 kSettleMs = 2000;  // how long a frame may take to appear once on screen
constexpr int kRetryMs = 25;
}  // namespace

OuterSizeKeeper::OuterSizeKeeper(QWidget& window, QSize outer_size)
    : QObject(&window), window_(window), outer_size_(outer_size) {
  window_.setFixedSize(outer_size_);
  window_.installEventFilter(this);
  retry_.setInterval(kRetryMs);
  connect(&retry_, &QTimer::timeout, this, &OuterSizeKeeper::retry);
}

bool OuterSizeKeeper::settling() const {
  return !frame_known_ && (!since_exposed_.isValid() || since_exposed_.elapsed() < kSettleMs);
}

bool OuterSizeKeeper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
    if (event->type() == QEvent::Show) {
      since_exposed_.invalidate();
      fit();
      if (!frame_known_) retry_.start();
    } else if (event->type() == QEvent::Move && settling()) {
      fit();
    } else if (event->type() == QEvent::Hide) {
      retry_.stop();
    }
  }
  return QObject::eventFilter(watched, event);
}

void OuterSizeKeeper::retry() {
  const QWindow* handle = window_.windowHandle();
  if (!since_exposed_.isValid() && handle != nullptr && handle->isExposed()) {
    since_exposed_.start();
  }
  if (settling()) {
    fit();
  } else {
    retry_.stop();
  }
}

void OuterSizeKeeper::fit() {
  QSize frame = window_.frameGeometry().size() - window_.geometry().size();
  // While a window manager is still building its frame, the frame can read as negative.
  if (frame.width() < 0 || frame.height() < 0 || frame.width() >= outer_size_.width() ||
      frame.height() >= outer_size_.height()) {
    frame = QSize(0, 0);
  }
  frame_known_ = frame != QSize(0, 0);
  if (frame_known_) retry_.stop();
  window_.setFixedSize(outer_size_ - frame);
  if (const QScreen* screen = window_.screen()) {
    QRect outer(QPoint(), outer_size_);
    outer.moveCenter(screen->availableGeometry().center());
    window_.move(outer.topLeft());
  }
}

}  // namespace torvane::app
