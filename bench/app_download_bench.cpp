// SPDX-License-Identifier: MIT
// The window while it downloads: 20 lessons of a resolved demo course fetched through
// "下载选中" from the demo platform in this process, at full loopback speed, and the longest gap
// between two ticks of a 10 ms timer on the window's thread meanwhile. Figures go to stdout.
//
//   bench_app_downloads [--video-mib N] [--rounds N] [--jobs N]
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/qt/app_shell.h"
#include "app/qt/pending_events_hook.h"
#include "bench/download_rounds.h"
#include "bench/median.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"

namespace {

using torvane::app::AppShell;

constexpr int kFiles = 20;

struct Round {
  double seconds = 0;
  double longest_gap_ms = 0;
};

// Runs events until `done` holds (or two minutes pass), ticking every 10 ms; gives the time
// taken and the longest gap between ticks.
Round run_until(const std::function<bool()>& done) {
  Round result;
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

bool hint_ends_with(AppShell& shell, const char* utf8) {
  return shell.window().status_part(0)->text().contains(QString::fromUtf8(utf8));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  torvane::app::install_pending_events_hook();
  const torvane::bench::DownloadRoundOptions options =
      torvane::bench::read_download_round_options(argc, argv, {.video_mib = 128});
  // The window remembers its download folder; the benchmark leaves the user's settings alone.
  const QTemporaryDir settings_folder;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_folder.path());

  torvane::tools::DemoPlatformOptions platform_options;
  platform_options.video_size = static_cast<std::uint64_t>(options.video_mib) * 1024 * 1024;
  torvane::tools::DemoPlatform platform(std::move(platform_options));
  if (!platform.listening()) {
    std::fprintf(stderr, "bench: demo platform: %s\n", platform.error().c_str());
    return 1;
  }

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
      QString::fromStdString(platform.course_page_url(torvane::tools::kBenchCourseId)));
  shell.window().parse_button()->click();
  run_until([&] { return hint_ends_with(shell, "全部解析完成"); });
  run_until([&] { return shell.parse_workers().idle(); });
  if (shell.view().row_count() < kFiles) {
    std::fprintf(stderr, "bench: the course has %d lessons\n", shell.view().row_count());
    return 1;
  }
  for (int row = 0; row < kFiles; ++row) shell.view().set_check_state(row, 1);
  if (options.jobs > 0) {
    torvane::download::DownloadSettings settings;
    settings.jobs = options.jobs;
    shell.downloads().set_download_settings(settings);
  }

  const QTemporaryDir downloads;
  std::vector<double> gaps;
  int status = 0;
  for (int round = 0; round < options.rounds; ++round) {
    const std::filesystem::path folder =
        std::filesystem::path(downloads.path().toStdString()) / ("round-" + std::to_string(round));
    shell.window().download_page().folder_box->setText(QString::fromStdString(folder.string()));
    // Each round's line differs from the last one's only once it ends; wait for a fresh one.
    shell.view().set_status_text(0, {});
    // "下载选中" from the event loop, so the command's own time counts among the gaps.
    QTimer::singleShot(0, &shell.window(),
                       [&shell] { shell.window().list_actions().back()->trigger(); });
    const Round result = run_until([&] { return hint_ends_with(shell, "下载结束"); });
    shell.downloads().wait_idle();
    const torvane::bench::RoundFiles files = torvane::bench::round_files(folder);
    if (files.videos != kFiles) status = 1;
    gaps.push_back(result.longest_gap_ms);
    const double mib = static_cast<double>(files.bytes) / (1024.0 * 1024.0);
    std::printf("round %d: %d files, %.1f MiB in %.2f s (%.0f MiB/s), longest tick gap %.1f ms\n",
                round + 1, files.videos, mib, result.seconds, mib / result.seconds,
                result.longest_gap_ms);
    std::filesystem::remove_all(folder);
  }
  std::printf(
      "%d files of %d MiB from the window: longest gap between 10 ms ticks %.1f ms (median of "
      "the rounds' longest %.1f ms)\n",
      kFiles, options.video_mib, *std::max_element(gaps.begin(), gaps.end()),
      torvane::bench::median(gaps));
  if (status != 0) std::fprintf(stderr, "bench: a round did not save every file\n");
  return status;
}
