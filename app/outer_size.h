// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QTimer>

class QWidget;

namespace torvane::app {

// Holds a fixed-size top-level window at an outer size, frame included, centred on its screen.
// A window manager adds its frame only once it has mapped the window, often without moving
// it, so the fit is repeated on moves and on a short timer until the frame is known, or for a
// while after the window first appears on screen when there is no frame at all; after that the
// window is the user's to move.
class OuterSizeKeeper : public QObject {
 public:
  OuterSizeKeeper(QWidget& window, QSize outer_size);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void retry();
  void fit();
  bool settling() const;

  QWidget& window_;
  QSize outer_size_;
  bool frame_known_ = false;
  // Runs from the first moment the window is on screen: a busy start may come long after show.
  QElapsedTimer since_exposed_;
  QTimer retry_;
};

}  // namespace torvane::app
