// SPDX-License-Identifier: MIT
#include "tests/app/qt/app_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QThread>
#include <filesystem>
#include <utility>

#include "app/qt/qt_text.h"
#include "text/codepage.h"

namespace torvane::testing {

// Wraps a UTF-8 C string literal as a QString; the tests name widgets and expected texts in
// Chinese through it.
QString utf8(const char* text) { return QString::fromUtf8(text); }

text::Text gbk(const char* utf8_text) { return text::utf8_to_gbk(utf8_text); }

QString qt(const text::Text& gbk_text) { return app::to_qstring(gbk_text); }

RunningShell::RunningShell(tools::DemoPlatformOptions options)
    : platform_(std::make_unique<tools::DemoPlatform>(std::move(options))) {
  // The temporary folder must exist, because the sign-in vault is placed under it. A failed check
  // does not stop the constructor.
  EXPECT_TRUE(sign_in_folder_.isValid());
  app::SignInPlaces places;
  // The vault goes in a "Torvane" subfolder of the shell's own temporary folder, so the sign-in of
  // the user running the tests is never touched.
  places.vault_folder = std::filesystem::path(sign_in_folder_.path().toStdString()) / "Torvane";
  start(std::move(places));
}

RunningShell::RunningShell(tools::DemoPlatformOptions options, app::SignInPlaces places)
    : platform_(std::make_unique<tools::DemoPlatform>(std::move(options))) {
  start(std::move(places));
}

void RunningShell::start(app::SignInPlaces places) {
  // The platform must already be listening before the shell is built against its URLs; on failure,
  // the platform's error is printed.
  EXPECT_TRUE(platform_->listening()) << platform_->error();
  course::BuildSettings settings{platform_->announcement_url(), platform_->platform_host()};
  // The state is built from the public fields' values as they stand when the constructor runs.
  shell_ = std::make_unique<app::AppShell>(
      app::ShellState{software_info, course_id, check_all_next}, settings, std::move(places));
  shell_->start();
  // Events are pumped until the start-up check enables the address box. Only then is the check
  // itself waited on, so the constructor returns with it finished.
  EXPECT_TRUE(wait_until([this] { return window().address_box()->isEnabled(); }))
      << "the start-up check did not unlock the address box";
  shell_->wait_for_startup_check();
}

RunningShell::~RunningShell() {
  // The shell is destroyed before the demo platform it talks to.
  shell_.reset();
  platform_.reset();
}

QAction* find_enabled_action(QWidget* root, const char* name) {
  auto* action = root->findChild<QAction*>(utf8(name));
  EXPECT_NE(action, nullptr) << "no action " << name;
  // EXPECT_NE does not end the test, so this null check keeps a missing action from being
  // dereferenced.
  if (action != nullptr) {
    EXPECT_TRUE(action->isEnabled()) << name;
  }
  return action;
}

void trigger_action(QWidget* root, const char* name) {
  if (QAction* action = find_enabled_action(root, name)) action->trigger();
}

bool wait_until(const std::function<bool()>& done, int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  // The condition is checked before the deadline, so a condition already true returns at once, and
  // one that becomes true on the last pass still counts. Each pass runs pending events for up to
  // 10 ms, then sleeps 2 ms so other threads can progress.
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace torvane::testing
