// SPDX-License-Identifier: MIT
#include "app/qt/outer_size.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <optional>

#include "app/qt/x11_frame_extents.h"

namespace torvane::app {

// The window is first fixed at the whole outer size, before any frame is known; the keeper is the
// window's child, and clock_ gives fit_ its millisecond times.
OuterSizeKeeper::OuterSizeKeeper(QWidget& window, QSize outer_size)
    : QObject(&window), window_(window), fit_(*this, outer_size) {
  window_.setFixedSize(outer_size);
  window_.installEventFilter(this);
  clock_.start();
  next_look_.setSingleShot(true);
  // The timer is single-shot: each timeout asks fit_ for the next delay, and look_again_in starts
  // the timer again or stops it.
  connect(&next_look_, &QTimer::timeout, this,
          [this] { look_again_in(fit_.check(clock_.elapsed())); });
}

bool OuterSizeKeeper::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Show:
      look_again_in(fit_.shown(clock_.elapsed()));
      break;
    case QEvent::Move:
      // Moves while the window is hidden are ignored; fit_ also returns kStop until it has seen a
      // show.
      if (window_.isVisible()) look_again_in(fit_.moved(clock_.elapsed()));
      break;
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::WindowStateChange:
      // A frame that arrives after the timer gave up is still taken up on the next of these.
      if (window_.isVisible()) look_again_in(fit_.check(clock_.elapsed()));
      break;
    case QEvent::Hide:
      // Hiding stops any pending look; the next Show starts one again through fit_.shown.
      next_look_.stop();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void OuterSizeKeeper::look_again_in(int ms) {
  if (ms == OuterSizeFit::kStop) {
    next_look_.stop();
  } else if (!next_look_.isActive()) {
    next_look_.start(ms);
  }
}

QMargins OuterSizeKeeper::frame() {
  // Announced X11 frame extents win. Otherwise the frame is the gap between Qt's frame geometry
  // and inside geometry: for example, an outer left and top of 100,70 with an inside at 104,100
  // gives a left of 4 and a top of 30.
  if (const std::optional<QMargins> announced = x11_frame_extents(window_)) return *announced;
  const QRect outer = window_.frameGeometry();
  const QRect inside = window_.geometry();
  return {inside.left() - outer.left(), inside.top() - outer.top(), outer.right() - inside.right(),
          outer.bottom() - inside.bottom()};
}

QRect OuterSizeKeeper::available_area() {
  const QScreen* screen = window_.screen();
  // Without a screen, the area is a rectangle at the origin of the outer size, so centring puts
  // the window's outer box at 0,0.
  return screen != nullptr ? screen->availableGeometry() : QRect(QPoint(), fit_.outer_size());
}

QRect OuterSizeKeeper::inside() { return window_.geometry(); }

void OuterSizeKeeper::place(const QRect& inside) {
  // The fixed size is changed first, so setGeometry is not held to the previous fixed size.
  window_.setFixedSize(inside.size());
  // Placing the inside rather than the outer box leaves nothing to a frame size that Qt may not
  // know yet.
  window_.setGeometry(inside);
}

}  // namespace torvane::app
