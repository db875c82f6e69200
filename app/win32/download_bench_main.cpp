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

#include "app/shell/list_menu_items.h"
#include "app/win32/bench_ticks.h"
#include "app/win32/message_loop.h"
#include "app/win32/wide_text.h"
#include "app/win32/window_shell.h"
#include "bench/download_rounds.h"
#include "bench/median.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"

namespace {

namespace fs = std::filesystem;
using torvane::win32::MainWindow;

constexpr int kFiles = 20;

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
  torvane::win32::run_messages_ticking(
      [&] { return IsWindowEnabled(window.address_box()) != FALSE; });
  SetWindowTextW(window.address_box(), torvane::win32::wide_from_utf8(
                                           platform.course_page_url(torvane::tools::kBenchCourseId))
                                           .c_str());
  SendMessageW(window.hwnd(), WM_COMMAND, MAKEWPARAM(MainWindow::kParseButtonId, BN_CLICKED), 0);
  torvane::win32::run_messages_ticking([&] { return hint_contains(window, "全部解析完成"); });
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
    // "下载选中", the menu's last item, as the menu sends it, so the command's own time counts
    // among the gaps.
    const auto download_selected = static_cast<UINT>(torvane::app::list_menu_items().size() - 1);
    PostMessageW(window.hwnd(), WM_COMMAND,
                 MAKEWPARAM(MainWindow::kFirstListItem + download_selected, 0), 0);
    const torvane::win32::TickedRun result = torvane::win32::run_messages_ticking(
        [&] { return hint_contains(window, "下载结束"); }, std::chrono::minutes(2));
    shell.wait_for_downloads();
    const torvane::bench::RoundFiles files = torvane::bench::round_files(folder);
    if (files.videos != kFiles) status = 1;
    gaps.push_back(result.longest_gap_ms);
    const double mib = static_cast<double>(files.bytes) / (1024.0 * 1024.0);
    std::printf(
        "round %d: %d files, %.1f MiB in %.2f s (%.0f MiB/s), longest tick gap %.1f ms (ending "
        "%.2f s into the round)\n",
        round + 1, files.videos, mib, result.seconds, mib / result.seconds, result.longest_gap_ms,
        result.longest_gap_ended_at);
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
