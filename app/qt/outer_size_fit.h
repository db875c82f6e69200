// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace torvane::app {

// The decisions that hold a fixed-size top-level window at an outer size, frame included,
// centred on its screen. A window manager adds its frame only once it has mapped the window,
// sometimes seconds later on a busy machine, and usually without moving or resizing the window,
// so nothing announces it: the frame is read again on a timer and on every window event, and
// the window is fitted anew whenever the frame differs from the one it was last fitted to.
class OuterSizeFit {
 public:
  // What the fit reads from and does to the real window.
  class Window {
   public:
    virtual ~Window() = default;
    // The frame's width on each side; zero while there is none (yet).
    virtual QMargins frame() = 0;
    // The screen area a window may take, where the outer box is centred.
    virtual QRect available_area() = 0;
    // Where the inside of the window (without its frame) is on the screen.
    virtual QRect inside() = 0;
    // Puts the inside of the window here; the frame goes around it.
    virtual void place(const QRect& inside) = 0;
  };

  static constexpr int kStop = -1;
  // While no frame is known it is looked for often at first, then seldom, then no more.
  static constexpr int kFastPollMs = 25;
  static constexpr int kSlowPollMs = 250;
  static constexpr qint64 kFastPollForMs = 2000;
  static constexpr qint64 kPollForMs = 60000;
  // After each fit, a move by the window manager puts the window back for this long; later
  // moves are the user's.
  static constexpr qint64 kHoldPlaceForMs = 2000;

  OuterSizeFit(Window& window, QSize outer_size);

  QSize outer_size() const { return outer_size_; }

  // The window is being shown: fits it to the frame it has now. Returns the time to the next
  // look at the frame, or kStop.
  int shown(qint64 now_ms);
  // A timer tick or any event of the window: refits when the frame changed. Returns the time to
  // the next look, or kStop.
  int check(qint64 now_ms);
  // The window moved: refits, or puts it back when it moved soon after a fit.
  int moved(qint64 now_ms);

 private:
  QMargins usable_frame();
  void fit(const QMargins& frame, qint64 now_ms);
  void place();
  int next_look(qint64 now_ms) const;

  Window& window_;
  QSize outer_size_;
  bool shown_ = false;
  qint64 shown_ms_ = 0;
  qint64 fitted_ms_ = 0;
  QMargins fitted_frame_;
  QRect placed_;
};

}  // namespace torvane::app
