// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/qt/app_test_support.h"
#include "tests/support/saved_lessons.h"
#include "tests/support/stalled_platform.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"

namespace torvane::testing {
namespace {

// Runs the exit probe with `arguments` until it says it closes its window; then expects the
// process to end within 2 s with code 0.
void expect_probe_ends_once_closed(const QStringList& arguments,
                                   const QProcessEnvironment& environment,
                                   const std::function<void()>& once_closing = {}) {
  QProcess program;
  // Only stderr is forwarded to the test's own stderr, so the probe's usage line and any errors
  // show in the test log, while stdout stays readable here for the "closing" line.
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(TORVANE_EXIT_PROBE), arguments);
  ASSERT_TRUE(program.waitForStarted(10000));

  QByteArray output;
  QElapsedTimer since_start;
  since_start.start();
  // The loop ends on "closing", on the probe ending early, or after 30 s; each wait lasts at most
  // 100 ms, so the state and the time are checked again often.
  while (!output.contains("closing") && program.state() == QProcess::Running &&
         since_start.elapsed() < 30000) {
    program.waitForReadyRead(100);
    output += program.readAllStandardOutput();
  }
  // The output so far goes into the failure message, which shows how far the probe got before it
  // ended or timed out.
  ASSERT_TRUE(output.contains("closing")) << output.constData();
  // Timing starts before the callback runs, so any time the callback takes counts against the 2 s,
  // as does the probe's own 300 ms delay before it closes.
  QElapsedTimer since_close;
  since_close.start();
  if (once_closing) once_closing();

  const bool ended = program.waitForFinished(2000);
  const qint64 elapsed = since_close.elapsed();
  // A probe that is still running is killed and reaped, so it does not outlive the test; `ended`
  // stays false, and the assertion below still fails.
  if (!ended) {
    program.kill();
    program.waitForFinished(5000);
  }
  ASSERT_TRUE(ended) << "still running 2 s after its window closed";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_LT(elapsed, 2000);
}

class ExitWhileWaitingTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitWhileWaitingTest, ClosingTheWindowEndsTheProcessAtOnceWithCodeZero) {
  StalledPlatform platform(GetParam());
  ASSERT_TRUE(platform.listening());

  QStringList arguments;
  for (const std::string& argument : platform.probe_arguments()) {
    arguments << QString::fromStdString(argument);
  }
  expect_probe_ends_once_closed(arguments, QProcessEnvironment::systemEnvironment(), [&] {
    // The request the program waits on has reached the server and gets no answer.
    const std::string waited_on = platform.last_request();
    // rfind with position 0 only matches at the start, so this holds when the last request begins
    // with the method the platform reports it leaves unanswered.
    EXPECT_EQ(waited_on.rfind(platform.waited_on_method(), 0), 0u) << waited_on;
  });
}

INSTANTIATE_TEST_SUITE_P(Waits, ExitWhileWaitingTest, ::testing::ValuesIn(kExitCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ExitWhileDownloadingTest, ClosingTheWindowEndsTheProcessAtOnceAndKeepsThePartFile) {
  constexpr std::uint64_t kVideoSize = 1024 * 1024;
  tools::DemoPlatformOptions options;
  options.video_size = kVideoSize;
  // At 64 KiB/s the 1 MiB video takes 16 s, far longer than the probe runs, so the file can only
  // be partial when the window closes.
  options.rate = 64 * 1024;  // sixteen seconds for the file
  tools::DemoPlatform platform(std::move(options));
  ASSERT_TRUE(platform.listening()) << platform.error();
  const QTemporaryDir folder;
  const QTemporaryDir config;  // the program's remembered folder goes here, not to the user's
  ASSERT_TRUE(folder.isValid() && config.isValid());

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Pointing XDG_CONFIG_HOME at the temporary folder keeps the program's saved settings away from
  // the user's own.
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
  expect_probe_ends_once_closed(
      {QString::fromStdString(platform.announcement_url()),
       QString::fromStdString(platform.platform_host()),
       QString::fromStdString(platform.course_page_url(tools::kDemoCourseId)), folder.path()},
      environment);
  // A failed assertion inside the helper returns only from the helper, so this stops the test
  // before it looks at a folder whose contents would mean nothing.
  if (HasFatalFailure()) return;

  // What had arrived stays in the ".part" file, for the next start to resume.
  const std::vector<std::uintmax_t> parts = part_file_sizes(folder.path().toStdString());
  // Each part file must hold some bytes but fewer than the whole video, which shows the download
  // was cut off and not finished or never started.
  for (const std::uintmax_t size : parts) {
    EXPECT_GT(size, 0u);
    EXPECT_LT(size, kVideoSize);
  }
  EXPECT_EQ(parts.size(), 1u);
}

}  // namespace
}  // namespace torvane::testing
