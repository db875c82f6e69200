// SPDX-License-Identifier: MIT
// The Win32 window's speed: while the 2,000-lesson demo course resolves, the longest gap between
// two ticks of a 10 ms timer on the window's thread, and the whole parse time beside
// torvane-cli.exe's on the same course and demo platform in the same run; then start-up to the
// window shown, median of ten fresh processes. Figures go to stdout.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/program_globals.h"
#include "app/win32/bench_ticks.h"
#include "app/win32/message_loop.h"
#include "app/win32/program.h"
#include "app/win32/wide_text.h"
#include "app/win32/window_shell.h"
#include "bench/median.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"

namespace {

using torvane::bench::median;

using Clock = std::chrono::steady_clock;
// Seven parse rounds: the reported times are medians over them, while the reported longest gap is
// the largest seen in any round.
constexpr int kRounds = 7;
// Ten child processes, each started fresh, and the median of their start-up times is reported.
constexpr int kStartupRuns = 10;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The ticked run of one window parse, with the rows the list held once it finished, printed each
// round so a parse that stops short shows up.
struct WindowParse {
  torvane::win32::TickedRun ticks;
  int rows = 0;
};

// Where the course is served: the in-process demo platform, or one given on the command line.
struct Platform {
  std::string announcement_url;
  std::string platform_host;
  std::string page;
};

// Each round builds a new shell and window with empty software info and course id, so no round
// inherits an earlier round's list.
WindowParse parse_in_window(const Platform& platform) {
  torvane::course::SoftwareInfo software_info;
  torvane::text::Text course_id;
  bool check_all_next = false;
  torvane::win32::WindowShell shell(GetModuleHandleW(nullptr),
                                    {software_info, course_id, check_all_next},
                                    {platform.announcement_url, platform.platform_host});
  shell.start();
  torvane::win32::MainWindow& window = shell.window();
  // The page is typed only once the address box is enabled, so the timed run starts from a window
  // that takes input.
  torvane::win32::run_messages_until([&] { return IsWindowEnabled(window.address_box()) != 0; });
  SetWindowTextW(window.address_box(), torvane::win32::wide_from_utf8(platform.page).c_str());
  const std::wstring finished = torvane::win32::wide_from_utf8("全部解析完成");
  // Sent rather than posted, the click's handler runs before the ticking run starts. Its own time
  // is therefore in neither the gaps nor the parse's seconds.
  SendMessageW(window.hwnd(), WM_COMMAND,
               MAKEWPARAM(torvane::win32::MainWindow::kParseButtonId, BN_CLICKED), 0);
  WindowParse result;
  // There is no time limit here: the run ends only when the first status part ends with the
  // finished text. That text is checked on each 10 ms tick.
  result.ticks = torvane::win32::run_messages_ticking(
      [&] { return window.status_bar().text(0).ends_with(finished); });
  result.rows = shell.view().row_count();
  return result;
}

// Starts `command_line` and gives its process, with its standard output on `output` when given.
PROCESS_INFORMATION start(std::wstring command_line, HANDLE output) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // With this flag the child's input and error handles also come from this struct; both stay null,
  // so only standard output is given.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output;
  startup.hStdError = nullptr;
  PROCESS_INFORMATION process{};
  // The command line is taken by value because CreateProcessW may write into its buffer. Handles
  // are inherited so the child receives `output`. On failure the zeroed process record is
  // returned.
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "bench: cannot start %ls\n", command_line.c_str());
  }
  return process;
}

double parse_with_cli(const std::string& cli_path, const Platform& platform) {
  const std::string command = std::string("\"") + cli_path + "\" --announcement-url " +
                              platform.announcement_url + " --platform-host " +
                              platform.platform_host + " " + platform.page;
  // The rows go nowhere, as the window's stay in its memory; a missing output would make the
  // program stop on its first write.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // The handle is created inheritable so the child can take it as its standard output.
  HANDLE discard = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  // The clock starts before the process is created, so the CLI's figure includes its own start-up,
  // as the window's does not.
  const Clock::time_point begin = Clock::now();
  PROCESS_INFORMATION process = start(torvane::win32::wide_from_utf8(command), discard);
  // The wait is at most ten minutes (600000 ms). The elapsed time is taken and returned even when
  // the wait ran out.
  WaitForSingleObject(process.hProcess, 600000);
  const double seconds = seconds_since(begin);
  // Starting at 1 makes an exit code that cannot be read count as a failure.
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  if (code != 0) std::fprintf(stderr, "bench: torvane-cli.exe failed (exit code %lu)\n", code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (discard != INVALID_HANDLE_VALUE) CloseHandle(discard);
  return seconds;
}

// Child mode: the program, which reports as soon as its window is shown and drawn.
[[noreturn]] void startup_child() {
  // The port-9 addresses are only placeholders for start-up. The callback prints the word the
  // parent waits for, flushes it into the pipe, and ends the process at once.
  torvane::win32::run_program(GetModuleHandleW(nullptr), torvane::app::program_globals(),
                              {"http://127.0.0.1:9/announcement.html", "127.0.0.1:9"},
                              [](torvane::win32::WindowShell&) {
                                std::printf("shown\n");
                                std::fflush(stdout);
                                ExitProcess(0);
                              });
}

double startup_seconds() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  CreatePipe(&read_end, &write_end, &inherit, 0);
  // Only the pipe's write end passes to the child; the read end stays with this process.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  const Clock::time_point begin = Clock::now();
  PROCESS_INFORMATION process =
      start(std::wstring(L"\"") + self + L"\" --startup-child", write_end);
  // Once this copy is closed, the child holds the only write end. Its exit makes ReadFile fail or
  // return zero bytes, ending the loop rather than blocking.
  CloseHandle(write_end);
  std::string output;
  char buffer[64];
  DWORD got = 0;
  // The search runs over everything read so far, so the word is found even when it is split across
  // two 64-byte reads.
  while (output.find("shown") == std::string::npos &&
         ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    output.append(buffer, got);
  }
  // The time is taken when "shown" arrives, so the child's exit and the wait below are not
  // counted.
  const double seconds = seconds_since(begin);
  WaitForSingleObject(process.hProcess, 5000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(read_end);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  // Child mode is checked first; any other first argument is the CLI's path.
  if (argc > 1 && std::string_view(argv[1]) == "--startup-child") startup_child();
  // Usage: [CLI_PATH [BASE_URL]]. Without torvane-cli.exe's path the window is measured alone;
  // without a demo platform's base address (http://127.0.0.1:PORT) one runs in-process.
  const std::string cli_path = argc > 1 ? argv[1] : "";
  torvane::win32::install_pending_events_hook();
  std::unique_ptr<torvane::tools::DemoPlatform> demo;
  Platform platform;
  if (argc > 2) {
    const std::string base = argv[2];
    platform = {base + "/announcement.html", base.substr(base.find("//") + 2),
                base + "/courses/" + std::string(torvane::tools::kLargeCourseId)};
  } else {
    // The demo is held outside the branch so it keeps serving through every round and every
    // start-up run.
    demo = std::make_unique<torvane::tools::DemoPlatform>(torvane::tools::DemoPlatformOptions{});
    if (!demo->listening()) {
      std::fprintf(stderr, "bench: demo platform: %s\n", demo->error().c_str());
      return 1;
    }
    platform = {demo->announcement_url(), demo->platform_host(),
                demo->course_page_url(torvane::tools::kLargeCourseId)};
  }
  std::vector<double> cli_times;
  std::vector<double> window_times;
  double longest_gap_ms = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Within a round the CLI runs before the window, against the same platform.
    if (!cli_path.empty()) cli_times.push_back(parse_with_cli(cli_path, platform));
    const WindowParse parse = parse_in_window(platform);
    window_times.push_back(parse.ticks.seconds);
    longest_gap_ms = std::max(longest_gap_ms, parse.ticks.longest_gap_ms);
    std::printf(
        "round %d: torvane-cli.exe %.3f s, window %.3f s (%d rows), longest tick gap %.1f ms "
        "(ending %.1f s into the parse)\n",
        round + 1, cli_times.empty() ? 0.0 : cli_times.back(), parse.ticks.seconds, parse.rows,
        parse.ticks.longest_gap_ms, parse.ticks.longest_gap_ended_at);
    std::fflush(stdout);
  }
  const double window = median(window_times);
  const std::string course(torvane::tools::kLargeCourseId);
  if (cli_times.empty()) {
    std::printf("parse of %s: window median %.3f s\n", course.c_str(), window);
  } else {
    const double cli = median(cli_times);
    // For example, a window median of 1.2 s over a CLI median of 1.0 s gives 1.20, within the 1.5
    // target.
    std::printf(
        "parse of %s: torvane-cli.exe median %.3f s, window median %.3f s, ratio %.2f "
        "(target at most 1.5)\n",
        course.c_str(), cli, window, window / cli);
  }
  std::printf("longest gap between 10 ms ticks while parsing: %.1f ms (target under 100 ms)\n",
              longest_gap_ms);
  std::vector<double> startups;
  // Start-up runs come after all parse rounds and need no platform.
  for (int run = 0; run < kStartupRuns; ++run) startups.push_back(startup_seconds());
  std::printf("start-up to the window shown: median of %d runs %.3f s\n", kStartupRuns,
              median(startups));
  return 0;
}
