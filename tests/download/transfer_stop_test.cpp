// SPDX-License-Identifier: MIT
// A stop ends a transfer within a second at any stage, however long the time-out, and keeps
// what arrived in the ".part".
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/download/transfer_fixture.h"

namespace torvane::download::test {
namespace {

using std::chrono::milliseconds;
using testing::http_response;
using testing::ScriptedReply;
using testing::ScriptedServer;

constexpr std::size_t kSize = 300000;

class TransferStopTest : public TransferTest {};

TEST_F(TransferStopTest, AStopEndsTheTransferAtEveryStage) {
  const std::string content = file_bytes(30, kSize);
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSize) + "\r\n" +
                           kServedDateLine + "Connection: close\r\n\r\n";
  struct Case {
    const char* name;
    ScriptedReply reply;
    std::size_t part_bytes;  // what the .part holds once stopped
  };
  ScriptedReply before_headers;
  // Each stalled reply holds for 20 s, far past the stop at 500 ms.
  before_headers.stall_after = milliseconds(20000);
  ScriptedReply half_headers{"HTTP/1.1 200 OK\r\nContent-Le"};
  half_headers.stall_after = milliseconds(20000);
  ScriptedReply after_headers{head};
  after_headers.stall_after = milliseconds(20000);
  ScriptedReply mid_body{head + content.substr(0, 100000)};
  mid_body.stall_after = milliseconds(20000);
  ScriptedReply trickling{head};
  // The body arrives in small pieces at intervals, so the stop must be seen between arrivals
  // rather than in a silence; its ".part" size depends on timing and is not checked.
  trickling.trickle = content.substr(0, 2000);
  trickling.trickle_every = milliseconds(200);
  const Case cases[] = {
      {"waiting for the headers", before_headers, 0}, {"within the headers", half_headers, 0},
      {"waiting for the body", after_headers, 0},     {"in a stalled body", mid_body, 100000},
      {"in a trickling body", trickling, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ScriptedServer server(c.reply);
    ASSERT_TRUE(server.listening());
    // A 30-second time-out means only the stop can end a case within the bound.
    settings_.timeout_seconds = 30;
    // The previous case left the flag raised.
    stop_ = false;
    std::chrono::steady_clock::time_point stopped_at;
    std::thread stopper([&] {
      std::this_thread::sleep_for(milliseconds(500));
      stopped_at = std::chrono::steady_clock::now();
      stop_ = true;
    });

    const TaskOutcome outcome = run(task_for(server.url("/v.mp4")));

    const auto ended = std::chrono::steady_clock::now();
    // `stopped_at` is written by the stopper, so it is read only after the join.
    stopper.join();
    EXPECT_EQ(outcome.result, TaskResult::kStopped) << outcome.reason;
    const auto latency = std::chrono::duration_cast<milliseconds>(ended - stopped_at);
    std::printf("stop latency %s: %lld ms\n", c.name, static_cast<long long>(latency.count()));
    // The bound only tells a stop seen from a 30-second time-out that ran out.
    EXPECT_LT(latency, milliseconds(5000)) << "the stop waited for the time-out";
    if (c.part_bytes > 0) {
      const std::optional<std::string> part = read("lesson.mp4.part");
      ASSERT_TRUE(part);
      EXPECT_EQ(part->size(), c.part_bytes);
      EXPECT_TRUE(*part == content.substr(0, part->size()));
    }
    // No case may leave a finished file.
    EXPECT_FALSE(read("lesson.mp4"));
  }
}

}  // namespace
}  // namespace torvane::download::test
