// SPDX-License-Identifier: MIT
// Writes a picture of the main window with a resolved demo course: it serves the demo platform
// in-process, pastes a course address, waits for the parse to finish and grabs the window. With
// a second file name it then also draws the download page with that course half downloaded,
// its rows filled through the page's view so the picture is the same on every run; with a third,
// the account page signed in with a made-up session of the demo platform, kept in a folder of
// its own with a made-up Firefox profile beside it.
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "app/qt/app_shell.h"
#include "app/qt/pending_events_hook.h"
#include "app/shell/half_downloaded_scene.h"
#include "app/shell/sign_in.h"
#include "http/cookie_vault.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"

namespace {

bool wait_until(const std::function<bool()>& done) {
  QDeadlineTimer deadline(30000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return true;
}

// A sign-in kept in `folder` and a Firefox profile listed there, never the user's own.
std::optional<torvane::app::SignInPlaces> made_up_sign_in(const std::filesystem::path& folder) {
  torvane::app::SignInPlaces places;
  places.vault_folder = folder / "Torvane";
  torvane::http::StoredCookie session;
  session.domain = "127.0.0.1";
  session.expires = 1909051200;  // 2030-06-30, so the picture is the same on every run
  session.name = "demo_session";
  session.value = "paid-6000601";
  const torvane::http::VaultResult saved =
      torvane::http::CookieVault(*places.vault_folder).save({session});
  if (!saved.ok()) {
    std::fprintf(stderr, "screenshot: %s\n", saved.error.c_str());
    return std::nullopt;
  }
  const std::filesystem::path firefox = folder / "firefox";
  std::error_code error;
  std::filesystem::create_directories(firefox / "demo.default-release", error);
  std::ofstream(firefox / "profiles.ini") << "[Profile0]\nName=default-release\nIsRelative=1\n"
                                             "Path=demo.default-release\nDefault=1\n";
  places.firefox_roots.push_back(firefox);
  return places;
}

bool save(QWidget& window, const char* path) {
  QCoreApplication::processEvents();
  if (window.grab().save(QString::fromLocal8Bit(path), "PNG")) return true;
  std::fprintf(stderr, "screenshot: cannot write %s\n", path);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [DOWNLOAD_PAGE.png [ACCOUNT_PAGE.png]]\n", argv[0]);
    return 2;
  }
  torvane::app::install_pending_events_hook();
  // The window remembers the download page's choices; the picture neither reads nor changes
  // the user's.
  const QTemporaryDir settings_folder;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_folder.path());
  // The port of `make run`, so the picture shows the address a user pastes; any port if taken.
  auto demo = torvane::tools::DemoPlatform::on_port_or_any(18080);
  torvane::tools::DemoPlatform& platform = *demo;
  if (!platform.listening()) {
    std::fprintf(stderr, "screenshot: demo platform: %s\n", platform.error().c_str());
    return 1;
  }
  const QTemporaryDir sign_in_folder;
  const std::optional<torvane::app::SignInPlaces> places =
      sign_in_folder.isValid()
          ? made_up_sign_in(std::filesystem::path(sign_in_folder.path().toStdString()))
          : std::nullopt;
  if (!places) return 1;
  torvane::course::SoftwareInfo software_info;
  torvane::text::Text course_id;
  bool check_all_next = false;
  auto shell = std::make_unique<torvane::app::AppShell>(
      torvane::app::ShellState{software_info, course_id, check_all_next},
      torvane::course::BuildSettings{platform.announcement_url(), platform.platform_host()},
      *places);
  torvane::app::MainWindow& window = shell->window();
  shell->start();
  if (!wait_until([&] { return window.address_box()->isEnabled(); })) {
    std::fprintf(stderr, "screenshot: the start-up check did not finish\n");
    return 1;
  }
  window.address_box()->setText(
      QString::fromStdString(platform.course_page_url(torvane::tools::kDemoCourseId)));
  window.parse_button()->click();
  const QString done = QString::fromUtf8("全部解析完成");
  if (!wait_until([&] { return window.status_part(0)->text().endsWith(done); })) {
    std::fprintf(stderr, "screenshot: the parse did not finish\n");
    return 1;
  }
  // A checked row and a selected one, as a user would leave them before copying.
  window.result_list()->item(0, 0)->setCheckState(Qt::Checked);
  window.result_list()->item(2, 0)->setCheckState(Qt::Checked);
  window.result_list()->selectRow(1);
  // The list holds back its repaints for a moment after rows change; a picture taken
  // meanwhile shows the list empty.
  if (!wait_until([&] { return window.result_list()->updatesEnabled(); })) {
    std::fprintf(stderr, "screenshot: the list did not repaint\n");
    return 1;
  }
  if (!save(window, argv[1])) return 1;
  if (argc >= 3) {
    window.download_page().folder_box->setText(QStringLiteral("/home/student/Downloads/Torvane"));
    torvane::app::show_half_downloaded_scene(shell->view(), shell->download_view(), shell->view());
    if (!save(window, argv[2])) return 1;
  }
  if (argc == 4) {
    window.tabs()->setCurrentIndex(torvane::app::AccountPage::kPageIndex);
    if (!save(window, argv[3])) return 1;
  }
  shell.reset();
  return 0;
}
