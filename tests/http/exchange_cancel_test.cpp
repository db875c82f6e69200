// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "http/request_failure.h"
#include "http/web_exchange.h"
#include "tests/http/injecting_win_http.h"
#include "tests/support/scripted_server.h"
#include "tools/loopback_server.h"

namespace torvane::http {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testing::ScriptedReply;
using testing::ScriptedServer;

// Far past anything a case waits for, so an exchange that ends ended for its cancel flag.
constexpr int kTimeoutSeconds = 30;
constexpr milliseconds kForever{60'000};
// Not a multiple of the slices the flag is looked at in, so the figures show a typical delay.
constexpr milliseconds kCancelAfter{230};
// A correctness bound only, well under the time-out: the real figures are printed.
constexpr milliseconds kCancelBound{3'000};

constexpr std::string_view kLongBodyHeaders =
    "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n";

// Sets a flag from another thread after a while, and remembers when.
class LateCancel {
 public:
  LateCancel(std::atomic<bool>& flag, milliseconds after)
      : thread_([&flag, after, this] {
          std::this_thread::sleep_for(after);
          set_at_ = Clock::now();
          flag = true;
        }) {}
  ~LateCancel() { join(); }
  LateCancel(const LateCancel&) = delete;
  LateCancel& operator=(const LateCancel&) = delete;

  // When the flag was set; waits for that to have happened.
  Clock::time_point set_at() {
    join();
    return set_at_;
  }

 private:
  void join() {
    if (thread_.joinable()) thread_.join();
  }

  Clock::time_point set_at_{};
  std::thread thread_;
};

struct BodyRead {
  std::string bytes;
  bool complete = false;  // read to its end rather than cut short
};

BodyRead read_body(WebExchange& exchange) {
  BodyRead body;
  for (;;) {
    const std::optional<std::uint32_t> available = exchange.wait_for_body();
    if (!available) return body;
    if (*available == 0) {
      body.complete = true;
      return body;
    }
    std::vector<std::uint8_t> room(*available);
    const std::optional<std::uint32_t> read = exchange.read_body(room);
    if (!read || *read == 0) return body;
    body.bytes.append(room.begin(), room.begin() + *read);
  }
}

// A server that takes connections and never reads from them, so a large request body fills
// the socket buffers and its sending stalls.
tools::LoopbackServer::Handler never_reading() {
  return [](tools::Connection& connection) {
    while (!connection.stopping()) std::this_thread::sleep_for(milliseconds(5));
  };
}

TEST(ExchangeCancel, EndsEveryWaitSoonAfterTheFlagIsSet) {
  const struct {
    const char* stage;
    ScriptedReply reply;
    bool reads_request = true;
    std::size_t body_bytes = 0;  // a POST of this many bytes
    milliseconds cancel_after = kCancelAfter;
    RequestFailure opened = RequestFailure::kCancelled;
  } cases[] = {
      {"before opening", {.bytes = "", .delay_before = kForever}, true, 0, milliseconds(0)},
      {"sending the request", {}, false, 16 * 1024 * 1024},
      {"waiting for the headers", {.bytes = "", .delay_before = kForever}},
      {"waiting for headers that trickle in",
       {.bytes = "",
        .trickle = "HTTP/1.1 200 OK\r\nX-Slow: " + std::string(2000, 'a'),
        .trickle_every = milliseconds(20)}},
      {"waiting for a stalled body",
       {.bytes = std::string(kLongBodyHeaders) + "first bytes", .stall_after = kForever},
       true,
       0,
       kCancelAfter,
       RequestFailure::kNone},
      {"reading a trickling body",
       {.bytes = std::string(kLongBodyHeaders),
        .trickle = std::string(1000, 'x'),
        .trickle_every = milliseconds(20)},
       true,
       0,
       kCancelAfter,
       RequestFailure::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    std::optional<ScriptedServer> scripted;
    std::optional<tools::LoopbackServer> deaf;
    std::string url;
    if (c.reads_request) {
      scripted.emplace(c.reply);
      ASSERT_TRUE(scripted->listening());
      url = scripted->url("/video.mp4");
    } else {
      deaf.emplace(never_reading());
      ASSERT_TRUE(deaf->listening());
      url = "http://127.0.0.1:" + std::to_string(deaf->port()) + "/upload";
    }
    const std::string body(c.body_bytes, 'x');
    std::atomic<bool> cancel = c.cancel_after.count() == 0;
    InjectingWinHttp api;
    {
      WebExchange exchange(api);
      std::optional<LateCancel> canceller;
      if (!cancel) canceller.emplace(cancel, c.cancel_after);
      const Clock::time_point started = Clock::now();
      const RequestFailure opened = exchange.open({.url = url,
                                                   .method = body.empty() ? kGet : kPost,
                                                   .body = body,
                                                   .timeout_seconds = kTimeoutSeconds,
                                                   .cancel = &cancel});
      EXPECT_EQ(opened, c.opened);
      if (opened == RequestFailure::kNone) {
        EXPECT_FALSE(read_body(exchange).complete);
        EXPECT_EQ(exchange.wait_for_body(), std::nullopt);
      }
      const Clock::time_point ended = Clock::now();
      EXPECT_TRUE(exchange.cancelled());
      const Clock::time_point set_at = canceller ? canceller->set_at() : started;
      const auto latency = std::chrono::duration_cast<milliseconds>(ended - set_at);
      EXPECT_GE(ended, set_at) << "ended on its own, before the flag was set";
      EXPECT_LT(latency, kCancelBound);
      std::printf("[ cancel   ] %s: ended %lld ms after the flag was set\n", c.stage,
                  static_cast<long long>(latency.count()));
    }
    EXPECT_TRUE(api.all_closed());
    EXPECT_EQ(api.opened(), api.closed());
  }
}

TEST(ExchangeCancel, AFlagLeftUnsetCutsNoSlowButSteadyAnswer) {
  // Silences longer than the slices a cancel flag is looked at in, before the headers and
  // between body bytes, all well within the time-out.
  const std::string body = "steady";
  ScriptedServer server(
      ScriptedReply{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\n",
                    .delay_before = milliseconds(400),
                    .trickle = body,
                    .trickle_every = milliseconds(300)});
  ASSERT_TRUE(server.listening());
  std::atomic<bool> cancel = false;
  InjectingWinHttp api;
  {
    WebExchange exchange(api);
    ASSERT_EQ(
        exchange.open({.url = server.url("/video.mp4"), .timeout_seconds = 5, .cancel = &cancel}),
        RequestFailure::kNone);
    EXPECT_EQ(exchange.status_code(), 200);
    const BodyRead read = read_body(exchange);
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.bytes, body);
    EXPECT_FALSE(exchange.cancelled());
  }
  EXPECT_TRUE(api.all_closed());
}

TEST(ExchangeCancel, ATimeOutIsNotACancel) {
  ScriptedServer server(ScriptedReply{.bytes = std::string(kLongBodyHeaders) + "first bytes",
                                      .stall_after = kForever});
  ASSERT_TRUE(server.listening());
  std::atomic<bool> cancel = false;
  InjectingWinHttp api;
  WebExchange exchange(api);
  ASSERT_EQ(
      exchange.open({.url = server.url("/video.mp4"), .timeout_seconds = 1, .cancel = &cancel}),
      RequestFailure::kNone);
  EXPECT_FALSE(read_body(exchange).complete);
  EXPECT_FALSE(exchange.cancelled());
}

}  // namespace
}  // namespace torvane::http
