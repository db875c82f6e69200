// SPDX-License-Identifier: MIT
// Platform calls against answers that run into the body limit.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "course/fetch_options.h"
#include "tests/support/scripted_server.h"
#include "tests/support/wine_probe.h"
#include "text/codepage.h"

namespace torvane::course {
namespace {

using torvane::testing::ScriptedReply;
using torvane::testing::ScriptedServer;

// An answer cut off by the body limit would be cut off again on every try, each time after
// reading the limit's worth: it is final. One that broke off early is tried again.
TEST(FetchLimits, AnAnswerThatHitTheBodyLimitIsNotRetried) {
  constexpr std::size_t kLimit = std::size_t{1} << 20;
  const struct {
    const char* name;
    ScriptedReply reply;
    std::size_t requests;
    const char* wine_differs = nullptr;  // why Wine answers otherwise
  } cases[] = {
      {"past the limit",
       {.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n",
        .filler_bytes = kLimit + (1u << 20)},
       1},
      {"broken off early",
       {.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"},
       4,
       "Wine's WinHTTP takes a body cut short by the connection's end as complete"},
  };
  std::string skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.wine_differs != nullptr && test::running_under_wine()) {
      skipped += std::string(c.name) + ": " + c.wine_differs + "\n";
      continue;
    }
    ScriptedServer server(c.reply);
    FetchOptions options;
    options.retries = 3;
    options.retry_delay = std::chrono::milliseconds(1);
    options.body_limit = kLimit;
    const CallResult result = send_platform_call(server.url(), "x=1", options);
    EXPECT_EQ(result.status_text, text::utf8_to_gbk("713 读取数据失败!"));
    EXPECT_EQ(result.outcome.failure, http::RequestFailure::kReadFailed);
    EXPECT_EQ(result.attempts, static_cast<int>(c.requests));
    EXPECT_EQ(server.requests().size(), c.requests);
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
}  // namespace torvane::course
