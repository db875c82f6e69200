// SPDX-License-Identifier: MIT
#include "app/qt/app_main.h"

#include <QApplication>
#include <utility>

#include "app/qt/pending_events_hook.h"
#include "app/shell/end_process.h"

namespace torvane::app {

void run_program(int& argc, char** argv, ShellState state, course::BuildSettings settings,
                 SignInPlaces places, const std::function<void(AppShell&)>& after_start) {
  QApplication app(argc, argv);
  // Message boxes of the start-up check have no owner; closing the main window alone ends all.
  QApplication::setQuitOnLastWindowClosed(false);
  install_pending_events_hook();

  // Never destroyed: workers may still be waiting on the network when the window closes, and
  // the process ends without joining them.
  auto* shell = new AppShell(state, std::move(settings), std::move(places));
  QObject::connect(&shell->window(), &MainWindow::closed, &app, &QCoreApplication::quit);
  shell->start();
  if (after_start) after_start(*shell);
  QApplication::exec();

  end_process_now(0);
}

}  // namespace torvane::app
