// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>

#include "app/qt/pending_events_hook.h"

int main(int argc, char** argv) {
  // ctest sets the platform; this keeps a bare run (and the test listing) off any display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  torvane::app::install_pending_events_hook();
  return RUN_ALL_TESTS();
}
