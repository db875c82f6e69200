// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "app/qt/app_shell.h"
#include "tools/demo_platform.h"

class QAction;
class QWidget;

namespace torvane::testing {

QString utf8(const char* text);
// GBK text of a UTF-8 literal, as the core reads and writes it.
text::Text gbk(const char* utf8_text);
// Qt text of GBK text.
QString qt(const text::Text& gbk_text);

// A demo platform on an ephemeral port and a running window against it, with its own copy of
// the program's shared state. The constructor returns once the start-up check has finished.
// The sign-in is kept in `places`; without them, in a fresh folder of the shell's own, with no
// Firefox profile to read, so no test reads or changes the sign-in of the user running it.
class RunningShell {
 public:
  explicit RunningShell(tools::DemoPlatformOptions options = {});
  RunningShell(tools::DemoPlatformOptions options, app::SignInPlaces places);
  ~RunningShell();

  tools::DemoPlatform& platform() { return *platform_; }
  app::AppShell& shell() { return *shell_; }
  app::MainWindow& window() { return shell_->window(); }
  app::WindowView& view() { return shell_->view(); }
  app::DownloadPageView& download_view() { return shell_->download_view(); }
  app::AccountPageView& account_view() { return shell_->account_view(); }

  course::SoftwareInfo software_info;
  text::Text course_id;
  bool check_all_next = false;

 private:
  void start(app::SignInPlaces places);

  QTemporaryDir sign_in_folder_;
  std::unique_ptr<tools::DemoPlatform> platform_;
  std::unique_ptr<app::AppShell> shell_;
};

// A main window shown as the program opens it, with the views the core and the shell write
// through; no shell and no start-up check.
struct ShownWindow {
  ShownWindow() : view(window, window_thread), download_view(window), account_view(window) {
    window.show_centred();
  }

  app::MainWindow window;
  app::WindowThread window_thread;
  app::WindowView view;
  app::DownloadPageView download_view;
  app::AccountPageView account_view;
};

// The action of that objectName under `root`, after checking that it exists and is enabled.
QAction* find_enabled_action(QWidget* root, const char* name);
void trigger_action(QWidget* root, const char* name);

// Runs the window's events until `done` holds or `timeout_ms` passes; true when it held.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 20000);

}  // namespace torvane::testing
