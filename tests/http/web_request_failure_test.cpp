// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "http/web_request.h"
#include "runtime/com_init.h"
#include "runtime/pending_events.h"
#include "tests/http/injecting_win_http.h"
#include "tests/support/scripted_server.h"
#include "tests/support/wine_probe.h"
#include "text/codepage.h"
#include "tools/loopback_server.h"

namespace torvane::http {
namespace {

using Call = InjectingWinHttp::Call;
using testing::http_response;
using testing::ScriptedReply;
using testing::ScriptedServer;

int pending_event_calls = 0;
void count_pending_events() { ++pending_event_calls; }

// Installs a counting hook for the test's lifetime.
class PendingEventsCounter {
 public:
  PendingEventsCounter() {
    pending_event_calls = 0;
    runtime::set_pending_events_hook(&count_pending_events);
  }
  ~PendingEventsCounter() { runtime::set_pending_events_hook(nullptr); }
  PendingEventsCounter(const PendingEventsCounter&) = delete;
  PendingEventsCounter& operator=(const PendingEventsCounter&) = delete;
};

// Out parameters preset to values a call must either keep or overwrite.
struct Outs {
  Text jar = "j=1";
  Text new_cookies;
  Text headers = "kept";
  Text location = "kept";
  Text status = "kept";
  Bytes bytes = {'k'};
};

enum class Expect { kFailed, kBodyKept, kHeadersFailed };

struct FailureCase {
  Call call;
  const char* message;  // UTF-8
  Expect expect;
  int handles_opened;
  bool events_processed;
  bool proxy_credentials = false;
};

const FailureCase kCases[] = {
    {Call::kCheckPlatform, "700 当前系统不支持WinHttp服务!", Expect::kFailed, 0, false},
    {Call::kCrackUrl, "701 解析URL地址失败!", Expect::kFailed, 0, true},
    {Call::kOpenSession, "702 创建WinHttp会话失败!", Expect::kFailed, 0, true},
    {Call::kConnect, "703 创建WinHttp连接失败!", Expect::kFailed, 1, true},
    {Call::kOpenRequest, "704 创建WinHttp请求失败!", Expect::kFailed, 2, true},
    {Call::kSetTimeouts, "705 设置超时时间失败!", Expect::kFailed, 3, true},
    {Call::kServerCredentials, "707 设置代理凭证失败!", Expect::kFailed, 3, false},
    {Call::kProxyCredentials, "707 设置代理凭证失败!", Expect::kFailed, 3, false, true},
    {Call::kSetOption, "708 禁止自动设置Cookies失败!", Expect::kFailed, 3, false},
    {Call::kRedirectOption, "709 重定向设置失败!", Expect::kFailed, 3, false},
    {Call::kAddHeaders, "710 设置协议头失败!", Expect::kFailed, 3, true},
    {Call::kSend, "711 发送请求失败!", Expect::kFailed, 3, true},
    {Call::kReceive, "712 服务器未响应!", Expect::kFailed, 3, true},
    {Call::kReadData, "713 读取数据失败!", Expect::kBodyKept, 3, true},
    {Call::kQueryData, "713 读取数据失败!", Expect::kBodyKept, 3, true},
    {Call::kQueryHeaders, "", Expect::kHeadersFailed, 3, true},
};

TEST(WebRequestFailures, EachFailingCallGivesItsMessageAndClosesEveryHandle) {
  ScriptedServer server(ScriptedReply{http_response(
      "HTTP/1.1 302 Found", "Set-Cookie: s=2; Path=/\r\nLocation: /next\r\n", "body")});
  ASSERT_TRUE(server.listening());
  for (const FailureCase& c : kCases) {
    SCOPED_TRACE(c.message);
    InjectingWinHttp api;
    api.fail_at = c.call;
    Outs outs;
    const int depth = runtime::com_init_depth();
    PendingEventsCounter events;
    const Text result = web_request(
        api, server.url("/"), kPost, "x=1", &outs.jar, &outs.new_cookies, {}, &outs.headers,
        /*no_redirect=*/true, "user", "secret", c.proxy_credentials ? "127.0.0.1:9" : "",
        c.proxy_credentials ? "puser" : "", c.proxy_credentials ? "psecret" : "", 5, &outs.location,
        &outs.status, &outs.bytes);

    EXPECT_EQ(runtime::com_init_depth(), depth);
    EXPECT_EQ(api.opened(), c.handles_opened);
    EXPECT_EQ(api.closed(), c.handles_opened);
    EXPECT_TRUE(api.all_closed());
    EXPECT_EQ(pending_event_calls > 0, c.events_processed);
    EXPECT_TRUE(result.empty());
    switch (c.expect) {
      case Expect::kFailed:
        EXPECT_EQ(outs.status, text::utf8_to_gbk(c.message));
        EXPECT_EQ(outs.jar, "j=1");
        EXPECT_EQ(outs.new_cookies, "");
        EXPECT_EQ(outs.headers, "kept");
        EXPECT_EQ(outs.location, "kept");
        EXPECT_EQ(outs.bytes, Bytes{'k'});
        break;
      case Expect::kBodyKept:
        // The first read failed: no body bytes, but the response is still taken apart.
        EXPECT_EQ(outs.status, text::utf8_to_gbk(c.message));
        EXPECT_EQ(outs.jar, "s=2; j=1");
        EXPECT_EQ(outs.new_cookies, "s=2");
        EXPECT_TRUE(outs.headers.starts_with("HTTP/1.1 302 Found\r\n"));
        EXPECT_EQ(outs.location, "/next");
        EXPECT_TRUE(outs.bytes.empty());
        break;
      case Expect::kHeadersFailed:
        EXPECT_EQ(outs.status, "kept");
        EXPECT_EQ(outs.jar, "j=1");
        EXPECT_EQ(outs.new_cookies, "");
        EXPECT_EQ(outs.headers, "kept");
        EXPECT_EQ(outs.location, "kept");
        EXPECT_EQ(outs.bytes, Bytes{'k'});
        break;
    }
  }
}

TEST(WebRequestFailures, WithoutFailuresTheSameCallSucceeds) {
  ScriptedServer server(ScriptedReply{http_response(
      "HTTP/1.1 302 Found", "Set-Cookie: s=2; Path=/\r\nLocation: /next\r\n", "body")});
  InjectingWinHttp api;
  Outs outs;
  const Text result = web_request(api, server.url("/"), kPost, "x=1", &outs.jar, &outs.new_cookies,
                                  {}, &outs.headers, true, "user", "secret", {}, {}, {}, 5,
                                  &outs.location, &outs.status, &outs.bytes);
  EXPECT_EQ(result, "body");
  EXPECT_EQ(outs.status, "302 Found");
  EXPECT_EQ(outs.jar, "s=2; j=1");
  EXPECT_EQ(outs.location, "/next");
  EXPECT_EQ(api.opened(), 3);
  EXPECT_TRUE(api.all_closed());
}

// The init depth at each point where the window was let process its events.
std::vector<int> depths_seen;
void record_depth() { depths_seen.push_back(runtime::com_init_depth()); }

// The call holds one initialisation throughout and one more only around the decoding, so the
// window is let run at one level deeper than the caller after each header line and on the way
// out, and two deeper only at the end of the decoding.
TEST(WebRequestFailures, EventsRunAtTheInitDepthOfTheirStep) {
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      {"plain text", "body"},
      {"a declared character set", "<meta charset=utf-8>\xE4\xB8\xAD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(ScriptedReply{http_response("HTTP/1.1 200 OK", "X-A: 1\r\n", c.body)});
    InjectingWinHttp api;
    const int depth = runtime::com_init_depth();
    depths_seen.clear();
    runtime::set_pending_events_hook(&record_depth);
    const Text result = web_request(api, server.url("/"));
    runtime::set_pending_events_hook(nullptr);
    EXPECT_FALSE(result.empty());
    ASSERT_GE(depths_seen.size(), 3u);
    EXPECT_EQ(depths_seen.front(), depth + 1);                  // the first header line
    EXPECT_EQ(depths_seen.back(), depth + 1);                   // the way out
    EXPECT_EQ(depths_seen[depths_seen.size() - 2], depth + 2);  // the end of the decoding
    EXPECT_EQ(std::count(depths_seen.begin(), depths_seen.end(), depth + 2), 1);
  }
}

TEST(WebRequestFailures, AnUncrackableUrlFailsWith701) {
  for (const char* url : {"", "example.com/page", "ftp://example.com/"}) {
    SCOPED_TRACE(url);
    InjectingWinHttp api;
    Text status;
    EXPECT_EQ(web_request(api, url, kGet, {}, nullptr, nullptr, {}, nullptr, false, {}, {}, {}, {},
                          {}, 0, nullptr, &status),
              "");
    EXPECT_EQ(status, text::utf8_to_gbk("701 解析URL地址失败!"));
    EXPECT_EQ(api.opened(), 0);
  }
}

constexpr std::size_t kRuns = 100;
const std::map<Text, std::size_t> kAlways712 = {{text::utf8_to_gbk("712 服务器未响应!"), kRuns}};

// How often each status text came back over many runs of one POST.
std::map<Text, std::size_t> statuses_over_runs(const std::string& url) {
  std::map<Text, std::size_t> seen;
  for (std::size_t run = 0; run < kRuns; ++run) {
    Text status;
    const Text result = web_request(url, kPost, "x=1", nullptr, nullptr, {}, nullptr, false, {}, {},
                                    {}, {}, {}, 5, nullptr, &status);
    EXPECT_EQ(result, "");
    ++seen[status];
  }
  return seen;
}

TEST(WebRequestFailures, AnAnswerThatFailsAfterTheWholeRequestArrivedIsAlways712) {
  // The server has read the whole request each time; the request was sent, the answer failed.
  // The connection ends at a different moment in each run, so each case runs many times.
  struct Case {
    const char* name;
    std::string reply;
    const char* wine_differs = nullptr;  // why Wine answers otherwise
  };
  const Case cases[] = {
      {"nothing at all", ""},
      {"a status line cut short", "HTTP/1.1 2"},
      {"headers cut short", "HTTP/1.1 200 OK\r\nContent-Le",
       "Wine's WinHTTP takes headers cut short by the connection's end as a complete answer"},
  };
  std::string skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.wine_differs != nullptr && test::running_under_wine()) {
      skipped += std::string(c.name) + ": " + c.wine_differs + "\n";
      continue;
    }
    ScriptedServer server(ScriptedReply{c.reply});
    EXPECT_EQ(statuses_over_runs(server.url()), kAlways712);
    EXPECT_EQ(server.requests().size(), kRuns);
  }
  // Closing without reading leaves the request unread, so the peer sees a reset.
  tools::LoopbackServer resetting([](tools::Connection&) {});
  SCOPED_TRACE("a connection reset");
  EXPECT_EQ(statuses_over_runs("http://127.0.0.1:" + std::to_string(resetting.port()) + "/"),
            kAlways712);
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
}  // namespace torvane::http
