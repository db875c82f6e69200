// SPDX-License-Identifier: MIT
// The program with its two addresses from the command line. It pastes the page address once the
// start-up check is done and presses the parse button; as soon as the window shows that the
// start-up check (no page address given) or the parse is under way, it waits a moment, prints
// "closing" and closes the main window, as a user would. Given a download folder too, it lets the
// parse finish, downloads the first lesson there through "下载选中", and closes the window once
// the file is on its way.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>

#include "app/qt/app_main.h"
#include "app/shell/window_texts.h"

namespace {

torvane::course::SoftwareInfo software_info;
torvane::text::Text course_id;
bool check_all_next = false;

void close_soon(torvane::app::MainWindow& window) {
  // Leave the request time to reach the server, then close as a user would.
  QTimer::singleShot(300, &window, [&window] {
    std::printf("closing\n");
    std::fflush(stdout);
    window.close();
  });
}

// Once the parse has finished, starts the first lesson's download into `folder`; true once its
// row shows it under way.
bool download_under_way(torvane::app::MainWindow& window, const QString& folder) {
  constexpr int kStateColumn = 5;
  QTableWidget* tasks = window.download_page().task_list;
  if (tasks->rowCount() == 0) {
    if (window.status_part(0)->text().contains(QString::fromUtf8("全部解析完成"))) {
      window.result_list()->selectRow(0);
      window.download_page().folder_box->setText(folder);
      window.list_actions().back()->trigger();  // "下载选中"
    }
    return false;
  }
  return tasks->item(0, kStateColumn)->text() == QString::fromUtf8("下载中") &&
         !tasks->item(0, torvane::app::window_texts::kTaskProgressColumn)->text().isEmpty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ANNOUNCEMENT_URL PLATFORM_HOST [PAGE_ADDRESS [FOLDER]]\n",
                 argv[0]);
    return 2;
  }
  const QString page = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
  const QString folder = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
  torvane::course::BuildSettings settings{argv[1], argv[2]};
  // No sign-in kept and no Firefox profile read: the user's own stay untouched.
  torvane::app::run_program(
      argc, argv, {software_info, course_id, check_all_next}, settings,
      torvane::app::SignInPlaces{}, [page, folder](torvane::app::AppShell& shell) {
        auto* timer = new QTimer(&shell.window());
        QObject::connect(timer, &QTimer::timeout, &shell.window(), [&shell, page, folder, timer] {
          torvane::app::MainWindow& window = shell.window();
          const QString waiting =
              page.isEmpty() ? QString::fromUtf8("检查更新中") : QString::fromUtf8("正在解析");
          const int part = page.isEmpty() ? 1 : 0;
          if (!page.isEmpty() && window.address_box()->isEnabled() &&
              window.address_box()->text().isEmpty()) {
            window.address_box()->setText(page);
            window.parse_button()->click();
          }
          const bool ready = folder.isEmpty() ? window.status_part(part)->text().contains(waiting)
                                              : download_under_way(window, folder);
          if (ready) {
            timer->stop();
            close_soon(window);
          }
        });
        timer->start(5);
      });
}
