// SPDX-License-Identifier: MIT
// The Win32 window while it downloads: 20 lessons of a resolved demo course fetched through
// "下载选中" from the demo platform in this process, at full loopback speed, and the longest gap
// between two ticks of a 10 ms timer on the window's thread meanwhile. Figures go to stdout.
//
//   torvane-win32-download-bench [--video-mib N] [--rounds N] [--jobs N]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/win32/message_loop.h"
#include "app/win32/wide_text.h"
#include "app/win32/window_shell.h"
#include "bench/download_rounds.h"
#include "bench/median.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using torvane::win32::MainWindow;

constexpr int kFiles = 20;
constexpr std::size_t kDownloadSelectedItem = 14;  // the list menu's last item

struct Round {
  double seconds = 0;
  double longest_gap_ms = 0;
  double longest_gap_ended_at = 0;  // seconds into the round
  std::uintmax_t bytes = 0;
};

// Runs the window's messages as the program does until `done` holds (or two minutes pass),
// with a 10 ms timer whose longest gap between two ticks is recorded.
Round run_until(const std::function<bool()>& done) {
  static const std::function<bool()>* finished;
  static Clock::time_point start;
  static Clock::time_point last_tick;
  static double longest_gap_ms;
  static double longest_gap_ended_at;
  finished = &done;
  longest_gap_ms = 0;
  longest_gap_ended_at = 0;
  start = Clock::now();
  last_tick = start;
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
    const Clock::time_point now = Clock::now();
    const double gap_ms = std::chrono::duration<double, std::milli>(now - last_tick).count();
    if (gap_ms > longest_gap_ms) {
      longest_gap_ms = gap_ms;
      longest_gap_ended_at = std::chrono::duration<double>(now - start).count();
    }
    last_tick = now;
    if ((*finished)() || now - start > std::chrono::minutes(2)) PostQuitMessage(0);
  });
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  KillTimer(nullptr, timer);
  Round result;
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.longest_gap_ms = longest_gap_ms;
  result.longest_gap_ended_at = longest_gap_ended_at;
  return result;
}

bool hint_contains(MainWindow& window, const char* utf8) {
  return window.status_bar().text(0).find(torvane::win32::wide_from_utf8(utf8)) !=
         std::wstring::npos;
}

}  // namespace

int main(int argc, char** argv) {
  const torvane::bench::DownloadRoundOptions options =
      torvane::bench::read_download_round_options(argc, argv, {.video_mib = 64});
  torvane::win32::install_pending_events_hook();
  torvane::tools::DemoPlatformOptions platform_options;
  platform_options.video_size = static_cast<std::uint64_t>(options.video_mib) * 1024 * 1024;
  torvane::tools::DemoPlatform platform(std::move(platform_options));
  if (!platform.listening()) {
    std::fprintf(stderr, "bench: demo platform: %s\n", platform.error().c_str());
    return 1;
  }

  // The window remembers its choices; the benchmark leaves the user's file alone.
  const fs::path scratch = fs::temp_directory_path() /
                           ("torvane-download-bench-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(scratch);
  torvane::course::SoftwareInfo software_info;
  torvane::text::Text course_id;
  bool check_all_next = false;
  torvane::win32::WindowShell shell(
      GetModuleHandleW(nullptr), {software_info, course_id, check_all_next},
      {platform.announcement_url(), platform.platform_host()}, (scratch / "torvane.ini").wstring());
  shell.start();
  MainWindow& window = shell.window();
  run_until([&] { return IsWindowEnabled(window.address_box()) != FALSE; });
  SetWindowTextW(window.address_box(), torvane::win32::wide_from_utf8(
                                           platform.course_page_url(torvane::tools::kBenchCourseId))
                                           .c_str());
  SendMessageW(window.hwnd(), WM_COMMAND, MAKEWPARAM(MainWindow::kParseButtonId, BN_CLICKED), 0);
  run_until([&] { return hint_contains(window, "全部解析完成"); });
  shell.wait_for_parse_workers();
  if (shell.view().row_count() < kFiles) {
    std::fprintf(stderr, "bench: the course has %d lessons\n", shell.view().row_count());
    return 1;
  }
  for (int row = 0; row < kFiles; ++row) shell.view().set_check_state(row, 1);
  if (options.jobs > 0) {
    torvane::download::DownloadSettings settings;
    settings.jobs = options.jobs;
    shell.program().downloads().set_download_settings(settings);
  }

  std::vector<double> gaps;
  int status = 0;
  for (int round = 0; round < options.rounds; ++round) {
    const fs::path folder = scratch / ("round-" + std::to_string(round));
    SetWindowTextW(window.download_page().folder_box, folder.wstring().c_str());
    // Each round's line differs from the last one's only once it ends; wait for a fresh one.
    shell.view().set_status_text(0, {});
    // "下载选中" as the menu sends it, so the command's own time counts among the gaps.
    PostMessageW(window.hwnd(), WM_COMMAND,
                 MAKEWPARAM(MainWindow::kFirstListItem + kDownloadSelectedItem, 0), 0);
    Round result = run_until([&] { return hint_contains(window, "下载结束"); });
    shell.wait_for_downloads();
    result.bytes = torvane::bench::bytes_under(folder);
    const int saved =
        torvane::bench::count_under(folder, ".mp4") + torvane::bench::count_under(folder, ".flv");
    if (saved != kFiles) status = 1;
    gaps.push_back(result.longest_gap_ms);
    std::printf(
        "round %d: %d files, %.1f MiB in %.2f s (%.0f MiB/s), longest tick gap %.1f ms (ending "
        "%.2f s into the round)\n",
        round + 1, saved, static_cast<double>(result.bytes) / (1024.0 * 1024.0), result.seconds,
        static_cast<double>(result.bytes) / (1024.0 * 1024.0) / result.seconds,
        result.longest_gap_ms, result.longest_gap_ended_at);
    std::fflush(stdout);
    fs::remove_all(folder);
  }
  std::printf(
      "%d files of %d MiB from the Win32 window: longest gap between 10 ms ticks %.1f ms "
      "(median of the rounds' longest %.1f ms)\n",
      kFiles, options.video_mib, *std::max_element(gaps.begin(), gaps.end()),
      torvane::bench::median(gaps));
  if (status != 0) std::fprintf(stderr, "bench: a round did not save every file\n");
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return status;
}
