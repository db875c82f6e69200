// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

#include "app/shell/window_texts.h"

namespace torvane::app {

// The credits and usage notice, a modal dialog made anew for every opening.
class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr QSize kOuterSize{window_texts::kAboutOuterWidth,
                                    window_texts::kAboutOuterHeight};
  static inline const QColor kBackground{window_texts::kAboutBackgroundRed,
                                         window_texts::kAboutBackgroundGreen,
                                         window_texts::kAboutBackgroundBlue};

  explicit AboutWindow(QWidget* owner);

  // Opens a new About window over `owner` and returns when it has been closed.
  static void open(QWidget* owner);
};

}  // namespace torvane::app
