// SPDX-License-Identifier: MIT
#include "app/qt/pending_events_hook.h"

#include <QCoreApplication>
#include <QThread>

#include "runtime/pending_events.h"

namespace torvane::app {
namespace {

void process_events_on_window_thread() {
  // Workers call this too; only the window's own thread may pump its events.
  const QCoreApplication* app = QCoreApplication::instance();
  if (app != nullptr && QThread::currentThread() == app->thread()) {
    QCoreApplication::processEvents();
  }
}

}  // namespace

void install_pending_events_hook() {
  runtime::set_pending_events_hook(&process_events_on_window_thread);
}

}  // namespace torvane::app
