// SPDX-License-Identifier: MIT
// The window's speed: while the 2,000-lesson demo course resolves, the longest gap between two
// ticks of a 10 ms timer on the window's thread, and the whole parse time beside torvane-cli's on
// the same course and demo platform in the same run; then start-up to the window shown, median
// of ten fresh processes. Figures go to stdout.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

#include "app/qt/app_shell.h"
#include "app/qt/pending_events_hook.h"
#include "bench/median.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"

namespace {

using torvane::app::AppShell;
using torvane::bench::median;

constexpr int kRounds = 5;
constexpr int kStartupRuns = 10;

struct WindowParse {
  double seconds = 0;
  double longest_gap_ms = 0;
  int rows = 0;
};

// Runs events until `done` holds, ticking every 10 ms and recording the longest gap between ticks.
WindowParse run_until(const std::function<bool()>& done) {
  WindowParse result;
  QEventLoop loop;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QElapsedTimer clock;
  QElapsedTimer since_tick;
  clock.start();
  since_tick.start();
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    result.longest_gap_ms =
        std::max(result.longest_gap_ms, static_cast<double>(since_tick.nsecsElapsed()) / 1e6);
    since_tick.restart();
    if (done() || clock.elapsed() > 120000) loop.quit();
  });
  tick.start(10);
  loop.exec();
  result.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  return result;
}

WindowParse parse_in_window(const torvane::tools::DemoPlatform& platform) {
  torvane::course::SoftwareInfo software_info;
  torvane::text::Text course_id;
  bool check_all_next = false;
  // No sign-in is read or kept: the benchmark runs the same for every user.
  AppShell shell({software_info, course_id, check_all_next},
                 {platform.announcement_url(), platform.platform_host()},
                 torvane::app::SignInPlaces{});
  shell.start();
  run_until([&] { return shell.window().address_box()->isEnabled(); });
  shell.window().address_box()->setText(
      QString::fromStdString(platform.course_page_url(torvane::tools::kLargeCourseId)));
  const QString finished = QString::fromUtf8("全部解析完成");
  shell.window().parse_button()->click();
  WindowParse result =
      run_until([&] { return shell.window().status_part(0)->text().endsWith(finished); });
  result.rows = shell.view().row_count();
  return result;
}

double parse_with_cli(const torvane::tools::DemoPlatform& platform) {
  QProcess cli;
  cli.setStandardOutputFile(QProcess::nullDevice());
  cli.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  cli.start(
      QStringLiteral(TORVANE_CLI_PATH),
      {QStringLiteral("--announcement-url"), QString::fromStdString(platform.announcement_url()),
       QStringLiteral("--platform-host"), QString::fromStdString(platform.platform_host()),
       QString::fromStdString(platform.course_page_url(torvane::tools::kLargeCourseId))});
  if (!cli.waitForFinished(120000) || cli.exitCode() != 0) {
    std::fprintf(stderr, "bench: torvane-cli failed (exit code %d)\n", cli.exitCode());
  }
  return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// Child mode: opens the window and reports once it has been painted for the first time.
class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      std::printf("shown\n");
      std::fflush(stdout);
      std::_Exit(0);
    }
    return false;
  }
};

[[noreturn]] void startup_child(int argc, char** argv) {
  QApplication app(argc, argv);
  torvane::course::SoftwareInfo software_info;
  torvane::text::Text course_id;
  bool check_all_next = false;
  // An address nobody answers quickly: the start-up check runs on but never matters here.
  auto* shell = new AppShell({software_info, course_id, check_all_next},
                             {"http://127.0.0.1:9/announcement.html", "127.0.0.1:9"});
  FirstPaint first_paint;
  shell->window().installEventFilter(&first_paint);
  shell->start();
  QApplication::exec();
  std::_Exit(1);
}

double startup_seconds(const char* self) {
  QProcess child;
  QElapsedTimer clock;
  clock.start();
  child.start(QString::fromLocal8Bit(self), {QStringLiteral("--startup-child")});
  QByteArray output;
  while (!output.contains("shown") && child.waitForReadyRead(30000)) {
    output += child.readAllStandardOutput();
  }
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  child.waitForFinished(5000);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--startup-child") startup_child(argc, argv);
  QApplication app(argc, argv);
  torvane::app::install_pending_events_hook();
  torvane::tools::DemoPlatform platform({});
  if (!platform.listening()) {
    std::fprintf(stderr, "bench: demo platform: %s\n", platform.error().c_str());
    return 1;
  }

  std::vector<double> cli_times;
  std::vector<double> window_times;
  double longest_gap_ms = 0;
  for (int round = 0; round < kRounds; ++round) {
    cli_times.push_back(parse_with_cli(platform));
    const WindowParse parse = parse_in_window(platform);
    window_times.push_back(parse.seconds);
    longest_gap_ms = std::max(longest_gap_ms, parse.longest_gap_ms);
    std::printf("round %d: torvane-cli %.3f s, window %.3f s (%d rows), longest tick gap %.1f ms\n",
                round + 1, cli_times.back(), parse.seconds, parse.rows, parse.longest_gap_ms);
  }
  const double cli = median(cli_times);
  const double window = median(window_times);
  std::printf("2,000-lesson parse, median of %d: window %.3f s, torvane-cli %.3f s, ratio %.2f\n",
              kRounds, window, cli, window / cli);
  std::printf("longest gap between 10 ms ticks during the parses: %.1f ms\n", longest_gap_ms);

  std::vector<double> startups;
  for (int run = 0; run < kStartupRuns; ++run) startups.push_back(startup_seconds(argv[0]));
  std::printf("start-up to window shown, median of %d: %.1f ms (min %.1f, max %.1f)\n",
              kStartupRuns, median(startups) * 1000,
              *std::min_element(startups.begin(), startups.end()) * 1000,
              *std::max_element(startups.begin(), startups.end()) * 1000);
  return 0;
}
