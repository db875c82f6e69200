// SPDX-License-Identifier: MIT
#include "app/qt/outer_size_fit.h"

namespace torvane::app {

OuterSizeFit::OuterSizeFit(Window& window, QSize outer_size)
    : window_(window), outer_size_(outer_size) {}

QMargins OuterSizeFit::usable_frame() {
  const QMargins frame = window_.frame();
  // While a window manager is still building its frame, the frame can read as negative or as
  // larger than the window; it counts as none until it settles.
  const bool sound = frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 &&
                     frame.bottom() >= 0 && frame.left() + frame.right() < outer_size_.width() &&
                     frame.top() + frame.bottom() < outer_size_.height();
  return sound ? frame : QMargins();
}

void OuterSizeFit::fit(const QMargins& frame, qint64 now_ms) {
  fitted_frame_ = frame;
  fitted_ms_ = now_ms;
  place();
}

void OuterSizeFit::place() {
  QRect outer(QPoint(), outer_size_);
  outer.moveCenter(window_.available_area().center());
  placed_ = outer.marginsRemoved(fitted_frame_);
  window_.place(placed_);
}

int OuterSizeFit::next_look(qint64 now_ms) const {
  if (!fitted_frame_.isNull()) {
    // A frame is known: keep watching a little longer in case it is rebuilt.
    return now_ms - fitted_ms_ < kHoldPlaceForMs ? kFastPollMs : kStop;
  }
  const qint64 waited = now_ms - shown_ms_;
  if (waited < kFastPollForMs) return kFastPollMs;
  return waited < kPollForMs ? kSlowPollMs : kStop;
}

int OuterSizeFit::shown(qint64 now_ms) {
  shown_ = true;
  shown_ms_ = now_ms;
  fit(usable_frame(), now_ms);
  return next_look(now_ms);
}

int OuterSizeFit::check(qint64 now_ms) {
  if (!shown_) return kStop;
  const QMargins frame = usable_frame();
  if (frame != fitted_frame_) fit(frame, now_ms);
  return next_look(now_ms);
}

int OuterSizeFit::moved(qint64 now_ms) {
  if (!shown_) return kStop;
  const QMargins frame = usable_frame();
  if (frame != fitted_frame_) {
    fit(frame, now_ms);
  } else if (now_ms - fitted_ms_ < kHoldPlaceForMs && window_.inside() != placed_) {
    // Put back without starting the hold anew, so a window manager that insists wins in the end.
    place();
  }
  return next_look(now_ms);
}

}  // namespace torvane::app
