// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <chrono>

#include "tests/app/app_test_support.h"
#include "tests/support/scripted_server.h"

namespace torvane::testing {
namespace {

using namespace std::chrono_literals;

// The server never answers the request that matters within the test: the program must end on
// its own when its window closes, leaving the worker waiting.
constexpr auto kStall = 60s;

std::string announcement_for(const ScriptedServer& server) {
  return "<html><body>[软件版本]1.0[/软件版本][软件是否可以使用]真[/软件是否可以使用]"
         "[软件下载地址2]" +
         server.url("/dwr/call/plaincall/PlanNewBean.getPlanCourseDetail.dwr") +
         "[/软件下载地址2]</body></html>";
}

struct ExitCase {
  const char* name;
  bool slow_announcement;  // else the outline request of the parse hangs
};

class ExitWhileWaitingTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitWhileWaitingTest, ClosingTheWindowEndsTheProcessAtOnceWithCodeZero) {
  const bool slow_announcement = GetParam().slow_announcement;
  ScriptedServer server([&](const std::string& request, std::size_t) {
    ScriptedReply reply;
    if (request.rfind("GET ", 0) == 0 && !slow_announcement) {
      reply.bytes = http_response("HTTP/1.1 200 OK", "Content-Type: text/html; charset=utf-8\r\n",
                                  announcement_for(server));
    } else {
      reply.delay_before = kStall;
    }
    return reply;
  });
  ASSERT_TRUE(server.listening());

  QProcess program;
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QStringList arguments{QString::fromStdString(server.url("/announcement.html")),
                        QStringLiteral("127.0.0.1:%1").arg(server.port())};
  if (!slow_announcement) {
    arguments << QStringLiteral("http://127.0.0.1:%1/courses/1234567").arg(server.port());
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
  const std::string waited_on = server.last_request();
  EXPECT_EQ(waited_on.rfind(slow_announcement ? "GET " : "POST ", 0), 0u) << waited_on;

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

INSTANTIATE_TEST_SUITE_P(Waits, ExitWhileWaitingTest,
                         ::testing::Values(ExitCase{"StartupCheck", true},
                                           ExitCase{"Parse", false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace torvane::testing
