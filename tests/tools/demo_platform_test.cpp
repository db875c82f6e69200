// SPDX-License-Identifier: MIT
#include "tools/demo_platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tools/demo_courses.h"
#include "tools/socket.h"

namespace torvane::tools {
namespace {

// Sends `request` to 127.0.0.1:`port` and reads until the server closes; empty on failure.
std::string round_trip(std::uint16_t port, const std::string& request) {
  const SocketLibrary sockets;
  const Socket socket = connect_to_loopback(port);
  std::string reply;
  std::string_view unsent = request;
  while (socket.valid() && !unsent.empty()) {
    const std::ptrdiff_t sent = send_some(socket, unsent.data(), unsent.size());
    if (sent <= 0) return reply;
    unsent.remove_prefix(static_cast<std::size_t>(sent));
  }
  if (!socket.valid()) return reply;
  char buffer[8192];
  std::ptrdiff_t got = 0;
  while ((got = receive_some(socket, buffer, sizeof buffer)) > 0) {
    reply.append(buffer, static_cast<std::size_t>(got));
  }
  return reply;
}

std::string get_request(std::string_view path) {
  return "GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// Collects the request log; the platform calls it from its connection threads.
class LogSink {
 public:
  std::function<void(std::string_view)> callback() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    };
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST(DemoPlatform, ServesOnAnEphemeralPortAndLogsEachRequest) {
  LogSink log;
  DemoPlatformOptions options;
  options.request_log = log.callback();
  const DemoPlatform platform(options);
  ASSERT_TRUE(platform.listening()) << platform.error();
  ASSERT_NE(platform.port(), 0);
  const std::string host = "127.0.0.1:" + std::to_string(platform.port());
  EXPECT_EQ(platform.platform_host(), host);
  EXPECT_EQ(platform.announcement_url(), "http://" + host + "/announcement.html");
  EXPECT_EQ(platform.outline_url(),
            "http://" + host + "/dwr/call/plaincall/PlanNewBean.getPlanCourseDetail.dwr");

  const std::string page = round_trip(platform.port(), get_request("/announcement.html"));
  EXPECT_EQ(page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_NE(page.find("[软件下载地址2]" + platform.outline_url() + "[/软件下载地址2]"),
            std::string::npos);

  const std::string body =
      "callCount=1&scriptSessionId=${scriptSessionId}190&httpSessionId=&c0-scriptName="
      "PlanNewBean&c0-methodName=getPlanCourseDetail&c0-id=0&c0-param0=string:1234567&"
      "c0-param1=number:0&c0-param2=null:null&batchId=1234567890123";
  const std::string outline =
      round_trip(platform.port(),
                 "POST /dwr/call/plaincall/PlanNewBean.getPlanCourseDetail.dwr HTTP/1.1\r\n"
                 "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_NE(outline.find("dwr.engine._remoteHandleCallback('1234567890123','0',s"),
            std::string::npos);
  EXPECT_EQ(round_trip(platform.port(), "garbage\r\n\r\n").rfind("HTTP/1.1 400", 0), 0u);

  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "GET /announcement.html -> 200 (" +
                          std::to_string(page.size() - page.find("\r\n\r\n") - 4) + " bytes)");
  EXPECT_NE(lines[1].find("c0-param0=string:1234567"), std::string::npos);
  EXPECT_NE(lines[2].find("400"), std::string::npos);
}

TEST(DemoPlatform, LogsControlCharactersOfARequestAsQuestionMarks) {
  LogSink log;
  DemoPlatformOptions options;
  options.request_log = log.callback();
  const DemoPlatform platform(options);
  ASSERT_TRUE(platform.listening());
  const std::string body = "c0-param0=string:%1B]0;title%07&batchId=x";
  EXPECT_EQ(round_trip(platform.port(), get_request("/a\x1B[2J")).rfind("HTTP/1.1 404", 0), 0u);
  EXPECT_EQ(round_trip(platform.port(),
                       "POST /dwr/call/plaincall/PlanNewBean.getPlanCourseDetail.dwr HTTP/1.1\r\n"
                       "Content-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body)
                .rfind("HTTP/1.1 200", 0),
            0u);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("GET /a?[2J -> 404 (", 0), 0u) << lines[0];
  EXPECT_NE(lines[1].find("c0-param0=string:?]0;title?"), std::string::npos) << lines[1];
}

TEST(DemoPlatform, WaitsTheLatencyBeforeAnswering) {
  DemoPlatformOptions options;
  options.latency = std::chrono::milliseconds(60);
  const DemoPlatform platform(options);
  ASSERT_TRUE(platform.listening());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(round_trip(platform.port(), get_request("/")).rfind("HTTP/1.1 200 OK", 0), 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
}

TEST(DemoPlatform, StopCutsALatencyWaitShort) {
  std::string reply = "untouched";
  std::thread client;
  {
    DemoPlatformOptions options;
    options.latency = std::chrono::minutes(10);
    const DemoPlatform platform(options);
    ASSERT_TRUE(platform.listening());
    client = std::thread(
        [&reply, port = platform.port()] { reply = round_trip(port, get_request("/")); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }  // the destructor must return long before the ten minutes
  client.join();
  EXPECT_EQ(reply, "");
}

TEST(DemoPlatform, ReportsAPortThatIsTaken) {
  const DemoPlatform first(DemoPlatformOptions{});
  ASSERT_TRUE(first.listening());
  DemoPlatformOptions options;
  options.port = first.port();
  const DemoPlatform second(options);
  EXPECT_FALSE(second.listening());
  EXPECT_NE(second.error().find("in use"), std::string::npos) << second.error();
}

testing::ProgramRun run_binary(const std::vector<std::string>& args) {
  return testing::run_program(TORVANE_DEMO_PLATFORM_BINARY, args, true);
}

TEST(DemoPlatformBinary, ExitsWithOneClearLineWhenThePortIsTaken) {
  const DemoPlatform holder(DemoPlatformOptions{});
  ASSERT_TRUE(holder.listening());
  const testing::ProgramRun run = run_binary({"--port", std::to_string(holder.port())});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, "torvane-demo-platform: cannot listen on 127.0.0.1:" +
                            std::to_string(holder.port()) + ": bind: Address already in use\n");
}

TEST(DemoPlatformBinary, DocumentsItselfAndRejectsBadArguments) {
  const testing::ProgramRun help = run_binary({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* option :
       {"--port", "--latency-ms", "--line-ending", "--announce-version", "--unusable", "--help"}) {
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  }
  const std::vector<std::vector<std::string>> bad_arguments = {{"--port", "70000"},
                                                               {"--port"},
                                                               {"--latency-ms", "x"},
                                                               {"--line-ending", "cr"},
                                                               {"--frobnicate"}};
  for (const auto& bad : bad_arguments) {
    SCOPED_TRACE(bad[0]);
    EXPECT_EQ(run_binary(bad).exit_code, 2);
  }
}

}  // namespace
}  // namespace torvane::tools
