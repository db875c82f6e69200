// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/win32/wide_text.h"
#include "tests/app/win32/window_test_support.h"
#include "tests/support/saved_lessons.h"
#include "tests/support/stalled_platform.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"

namespace torvane::testing {
namespace {

using namespace std::chrono_literals;

// A child process whose standard output the test reads.
class Child {
 public:
  // If CreatePipe fails, started_ stays false and read_end_ stays null, so started() reports the
  // failure and the destructor closes nothing. The child's standard output is the pipe's write
  // end, while its error and input are this process's own.
  explicit Child(std::wstring command_line) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end_, &write_end, &inherit, 0)) return;
    // Only the write end may pass to the child; the read end stays this process's alone.
    SetHandleInformation(read_end_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // CreateProcessW needs a writable command line, hence data() on the owned copy; TRUE lets the
    // child inherit the pipe's write end.
    started_ = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                              nullptr, &startup, &process_) != FALSE;
    // Closing this process's copy leaves the child as the only writer, so ReadFile fails or
    // returns 0 once the child ends instead of blocking read_until forever.
    CloseHandle(write_end);
  }
  // A child still running when the test ends, after a failed expectation for example, is ended
  // with code 1 so no probe outlives the test.
  ~Child() {
    if (started_) {
      TerminateProcess(process_.hProcess, 1);
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
    if (read_end_ != nullptr) CloseHandle(read_end_);
  }

  bool started() const { return started_; }
  // Reads until `marker` appears or the output ends.
  std::string read_until(const std::string& marker) {
    std::string output;
    char buffer[256];
    DWORD got = 0;
    // The whole output so far is searched before each read, so a marker split across two reads is
    // still found, and reading stops at the first read after it appears.
    while (output.find(marker) == std::string::npos &&
           ReadFile(read_end_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      output.append(buffer, got);
    }
    return output;
  }
  bool ended_within(DWORD milliseconds) {
    return WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_OBJECT_0;
  }
  DWORD exit_code() {
    // Starts at 1 so that a failed GetExitCodeProcess cannot pass for a clean exit with code 0.
    DWORD code = 1;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  HANDLE read_end_ = nullptr;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

// Runs the exit probe with `arguments` (UTF-8) until it says it closes its window, runs
// `once_closing`, then expects the process to end within 2 s with code 0.
void expect_probe_ends_once_closed(const std::vector<std::string>& arguments,
                                   const std::function<void()>& once_closing = {}) {
  // TORVANE_EXIT_PROBE is the probe's path; it and each argument are put in double quotes so that
  // spaces in them survive.
  std::string command = std::string("\"") + TORVANE_EXIT_PROBE + "\"";
  for (const std::string& argument : arguments) command += " \"" + argument + "\"";
  Child program(win32::wide_from_utf8(command));
  ASSERT_TRUE(program.started());
  const std::string output = program.read_until("closing");
  ASSERT_NE(output.find("closing"), std::string::npos) << output;
  // Timed from the moment "closing" is read, so once_closing's own time counts against the 2 s as
  // well.
  const auto closed_at = std::chrono::steady_clock::now();
  if (once_closing) once_closing();

  // An end after 2 s fails the ASSERT; elapsed also catches a wait that ended at exactly the
  // limit.
  const bool ended = program.ended_within(2000);
  const auto elapsed = std::chrono::steady_clock::now() - closed_at;
  ASSERT_TRUE(ended) << "still running 2 s after its window closed";
  EXPECT_EQ(program.exit_code(), 0u);
  EXPECT_LT(elapsed, 2s);
}

class ExitWhileWaitingTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitWhileWaitingTest, ClosingTheWindowEndsTheProcessAtOnceWithCodeZero) {
  StalledPlatform platform(GetParam());
  ASSERT_TRUE(platform.listening());
  // Runs while the window is closing and the request is still unanswered, which shows the program
  // was really waiting on it.
  expect_probe_ends_once_closed(platform.probe_arguments(), [&] {
    // The request the program waits on has reached the server and gets no answer.
    const std::string waited_on = platform.last_request();
    EXPECT_EQ(waited_on.rfind(platform.waited_on_method(), 0), 0u) << waited_on;
  });
}

// Each case's name becomes its test's name.
INSTANTIATE_TEST_SUITE_P(Waits, ExitWhileWaitingTest, ::testing::ValuesIn(kExitCases),
                         [](const auto& test) { return std::string(test.param.name); });

// At 64 KB per second the 1 MiB file takes 1048576 / 65536 = 16 s, so the window closes long
// before it is done.
TEST(ExitWhileDownloadingTest, ClosingTheWindowEndsTheProcessAtOnceAndKeepsThePartFile) {
  constexpr std::uint64_t kVideoSize = 1024 * 1024;
  tools::DemoPlatformOptions options;
  options.video_size = kVideoSize;
  options.rate = 64 * 1024;  // sixteen seconds for the file
  tools::DemoPlatform platform(std::move(options));
  ASSERT_TRUE(platform.listening()) << platform.error();
  ScratchFolder folder;
  const std::u8string folder_utf8 = folder.path().u8string();
  expect_probe_ends_once_closed({platform.announcement_url(), platform.platform_host(),
                                 platform.course_page_url(tools::kDemoCourseId),
                                 std::string(folder_utf8.begin(), folder_utf8.end())});
  // A failed ASSERT inside the helper returns only from the helper, so the test stops here itself.
  if (HasFatalFailure()) return;

  // What had arrived stays in the ".part" file, for the next start to resume.
  const std::vector<std::uintmax_t> parts = part_file_sizes(folder.path());
  // Each part file holds some bytes but fewer than the whole video.
  for (const std::uintmax_t size : parts) {
    EXPECT_GT(size, 0u);
    EXPECT_LT(size, kVideoSize);
  }
  // Exactly one download was started, so exactly one part file is expected.
  EXPECT_EQ(parts.size(), 1u);
}

}  // namespace
}  // namespace torvane::testing
