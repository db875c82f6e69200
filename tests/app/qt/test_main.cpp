// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "app/qt/pending_events_hook.h"

int main(int argc, char** argv) {
  // ctest sets the platform; this keeps a bare run (and the test listing) off any display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  torvane::app::install_pending_events_hook();
  // The windows remember their download choices: in a folder of the run's own, never in the
  // settings of the user running the tests.
  const QTemporaryDir settings_folder;
  if (!settings_folder.isValid()) return 1;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_folder.path());
  return RUN_ALL_TESTS();
}
