// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QTimer>

class QWidget;

namespace torvane::app {

// Holds a fixed-size top-level window at an outer size, frame included, centred on its screen.
// A window manager reports its frame only some time after the window is mapped, and often
// without moving the window, so after showing the fit is repeated on moves and on a short
// timer until the frame is known (or for a while, when there is no frame at all); after that
// the window is the user's to move.
class OuterSizeKeeper : public QObject {
 public:
  OuterSizeKeeper(QWidget& window, QSize outer_size);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fit();
  bool settling() const;

  QWidget& window_;
  QSize outer_size_;
  bool frame_known_ = false;
  QElapsedTimer since_shown_;
  QTimer retry_;
};

}  // namespace torvane::app
