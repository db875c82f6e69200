// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <string>

#include "tests/app/qt/app_test_support.h"
#include "tests/support/stalled_platform.h"

namespace torvane::testing {
namespace {

class ExitWhileWaitingTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitWhileWaitingTest, ClosingTheWindowEndsTheProcessAtOnceWithCodeZero) {
  StalledPlatform platform(GetParam());
  ASSERT_TRUE(platform.listening());

  QProcess program;
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QStringList arguments;
  for (const std::string& argument : platform.probe_arguments()) {
    arguments << QString::fromStdString(argument);
  }
  program.start(QStringLiteral(TORVANE_EXIT_PROBE), arguments);
  ASSERT_TRUE(program.waitForStarted(10000));

  QByteArray output;
  QElapsedTimer since_start;
  since_start.start();
  while (!output.contains("closing") && program.state() == QProcess::Running &&
         since_start.elapsed() < 30000) {
    program.waitForReadyRead(100);
    output += program.readAllStandardOutput();
  }
  ASSERT_TRUE(output.contains("closing")) << output.constData();
  QElapsedTimer since_close;
  since_close.start();
  // The request the program waits on has reached the server and gets no answer.
  const std::string waited_on = platform.last_request();
  EXPECT_EQ(waited_on.rfind(platform.waited_on_method(), 0), 0u) << waited_on;

  const bool ended = program.waitForFinished(2000);
  const qint64 elapsed = since_close.elapsed();
  if (!ended) {
    program.kill();
    program.waitForFinished(5000);
  }
  ASSERT_TRUE(ended) << "still running 2 s after its window closed";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_LT(elapsed, 2000);
}

INSTANTIATE_TEST_SUITE_P(Waits, ExitWhileWaitingTest, ::testing::ValuesIn(kExitCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace torvane::testing
