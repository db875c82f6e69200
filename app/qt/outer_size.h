// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QTimer>

#include "app/qt/outer_size_fit.h"

class QWidget;

namespace torvane::app {

// Holds a fixed-size top-level window at an outer size, frame included, centred on its screen,
// however late its frame arrives (see OuterSizeFit).
class OuterSizeKeeper : public QObject, private OuterSizeFit::Window {
 public:
  OuterSizeKeeper(QWidget& window, QSize outer_size);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMargins frame() override;
  QRect available_area() override;
  QRect inside() override;
  void place(const QRect& inside) override;

  void look_again_in(int ms);

  QWidget& window_;
  OuterSizeFit fit_;
  QElapsedTimer clock_;
  QTimer next_look_;
};

}  // namespace torvane::app
