// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/win32/wide_text.h"
#include "tests/app/win32/window_test_support.h"
#include "tests/support/stalled_platform.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"

namespace torvane::testing {
namespace {

using namespace std::chrono_literals;

// A child process whose standard output the test reads.
class Child {
 public:
  explicit Child(std::wstring command_line) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end_, &write_end, &inherit, 0)) return;
    SetHandleInformation(read_end_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    started_ = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                              nullptr, &startup, &process_) != FALSE;
    CloseHandle(write_end);
  }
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
    DWORD code = 1;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  HANDLE read_end_ = nullptr;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

class ExitWhileWaitingTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitWhileWaitingTest, ClosingTheWindowEndsTheProcessAtOnceWithCodeZero) {
  StalledPlatform platform(GetParam());
  ASSERT_TRUE(platform.listening());

  std::string command = std::string("\"") + TORVANE_EXIT_PROBE + "\"";
  for (const std::string& argument : platform.probe_arguments()) command += " " + argument;
  Child program(win32::wide_from_utf8(command));
  ASSERT_TRUE(program.started());
  const std::string output = program.read_until("closing");
  ASSERT_NE(output.find("closing"), std::string::npos) << output;
  const auto closed_at = std::chrono::steady_clock::now();
  // The request the program waits on has reached the server and gets no answer.
  const std::string waited_on = platform.last_request();
  EXPECT_EQ(waited_on.rfind(platform.waited_on_method(), 0), 0u) << waited_on;

  const bool ended = program.ended_within(2000);
  const auto elapsed = std::chrono::steady_clock::now() - closed_at;
  ASSERT_TRUE(ended) << "still running 2 s after its window closed";
  EXPECT_EQ(program.exit_code(), 0u);
  EXPECT_LT(elapsed, 2s);
}

INSTANTIATE_TEST_SUITE_P(Waits, ExitWhileWaitingTest, ::testing::ValuesIn(kExitCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ExitWhileDownloadingTest, ClosingTheWindowEndsTheProcessAtOnceAndKeepsThePartFile) {
  constexpr std::uint64_t kVideoSize = 1024 * 1024;
  tools::DemoPlatformOptions options;
  options.video_size = kVideoSize;
  options.rate = 64 * 1024;  // sixteen seconds for the file
  tools::DemoPlatform platform(std::move(options));
  ASSERT_TRUE(platform.listening()) << platform.error();
  ScratchFolder folder;

  const std::string command = std::string("\"") + TORVANE_EXIT_PROBE + "\" " +
                              platform.announcement_url() + " " + platform.platform_host() + " " +
                              platform.course_page_url(tools::kDemoCourseId) + " \"" +
                              folder.path().string() + "\"";
  Child program(win32::wide_from_utf8(command));
  ASSERT_TRUE(program.started());
  const std::string output = program.read_until("closing");
  ASSERT_NE(output.find("closing"), std::string::npos) << output;
  const auto closed_at = std::chrono::steady_clock::now();
  const bool ended = program.ended_within(2000);
  const auto elapsed = std::chrono::steady_clock::now() - closed_at;
  ASSERT_TRUE(ended) << "still running 2 s after its window closed";
  EXPECT_EQ(program.exit_code(), 0u);
  EXPECT_LT(elapsed, 2s);

  // What had arrived stays in the ".part" file, for the next start to resume.
  int parts = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
    if (entry.path().extension() != ".part") continue;
    ++parts;
    EXPECT_GT(entry.file_size(), 0u);
    EXPECT_LT(entry.file_size(), kVideoSize);
  }
  EXPECT_EQ(parts, 1);
}

}  // namespace
}  // namespace torvane::testing
