// SPDX-License-Identifier: MIT
// The program with its two addresses from the command line. It pastes the page address once the
// start-up check is done and presses the parse button; as soon as the window shows that the
// start-up check (no page address given) or the parse is under way, it waits a moment, prints
// "closing" and closes the main window, as a user would.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/qt/app_main.h"

namespace {

torvane::course::SoftwareInfo software_info;
torvane::text::Text course_id;
bool check_all_next = false;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ANNOUNCEMENT_URL PLATFORM_HOST [PAGE_ADDRESS]\n", argv[0]);
    return 2;
  }
  const QString page = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
  torvane::course::BuildSettings settings{argv[1], argv[2]};
  torvane::app::run_program(
      argc, argv, {software_info, course_id, check_all_next}, settings,
      [page](torvane::app::AppShell& shell) {
        auto* timer = new QTimer(&shell.window());
        QObject::connect(timer, &QTimer::timeout, &shell.window(), [&shell, page, timer] {
          torvane::app::MainWindow& window = shell.window();
          const QString waiting =
              page.isEmpty() ? QString::fromUtf8("检查更新中") : QString::fromUtf8("正在解析");
          const int part = page.isEmpty() ? 1 : 0;
          if (!page.isEmpty() && window.address_box()->isEnabled() &&
              window.address_box()->text().isEmpty()) {
            window.address_box()->setText(page);
            window.parse_button()->click();
          }
          if (window.status_part(part)->text().contains(waiting)) {
            timer->stop();
            // Leave the request time to reach the server, then close as a user would.
            QTimer::singleShot(300, &window, [&window] {
              std::printf("closing\n");
              std::fflush(stdout);
              window.close();
            });
          }
        });
        timer->start(5);
      });
}
