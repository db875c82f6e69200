// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

namespace torvane::app {

// The credits and usage notice, a modal dialog made anew for every opening.
class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr QSize kOuterSize{400, 211};
  static inline const QColor kBackground{70, 69, 67};

  explicit AboutWindow(QWidget* owner);

  // Opens a new About window over `owner` and returns when it has been closed.
  static void open(QWidget* owner);
};

}  // namespace torvane::app
