// SPDX-License-Identifier: MIT
#include "http/web_exchange.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "http/platform_win_http.h"
#include "http/request_failure.h"
#include "http/web_request.h"
#include "tests/http/injecting_win_http.h"
#include "tests/support/scripted_server.h"
#include "text/codepage.h"

namespace torvane::http {
namespace {

using Call = InjectingWinHttp::Call;
using testing::ScriptedReply;
using testing::ScriptedServer;

// The whole body, read piece by piece into pieces of at most `piece` bytes.
std::string read_whole_body(WebExchange& exchange, std::size_t piece) {
  // Returns what it has when wait_for_body gives no value or zero, or a read gives none or zero.
  // Each read is capped at both the available count and `piece`: with 26 bytes announced at once
  // and a piece of 5, the reads take 5, 5, 5, 5, 5 and 1.
  std::string body;
  for (;;) {
    const std::optional<std::uint32_t> available = exchange.wait_for_body();
    if (!available || *available == 0) return body;
    std::vector<std::uint8_t> room(std::min<std::size_t>(*available, piece));
    const std::optional<std::uint32_t> read = exchange.read_body(room);
    if (!read || *read == 0) return body;
    body.append(room.begin(), room.begin() + *read);
  }
}

// A 404 still opens with kNone, since a status is not a failure of open. Header names match in any
// case and values lose the spaces around them. An empty header gives an empty Text, not nullopt.
// "Content" matches neither Content-Type nor Content-Length, so names are matched whole.
TEST(WebExchange, GivesTheStatusAHeaderAndTheBodyInPieces) {
  ScriptedServer server(
      ScriptedReply{"HTTP/1.1 404 Not Found\r\ncontent-type:  text/plain \r\nX-Empty:\r\n"
                    "Content-Length: 26\r\n\r\nabcdefghijklmnopqrstuvwxyz"});
  ASSERT_TRUE(server.listening());
  const std::unique_ptr<WinHttpApi> api = make_platform_win_http();
  WebExchange exchange(*api);
  ASSERT_EQ(exchange.open({.url = server.url("/")}), RequestFailure::kNone);
  EXPECT_EQ(exchange.status_code(), 404);
  EXPECT_EQ(exchange.header("Content-Type"), Text("text/plain"));
  EXPECT_EQ(exchange.header("x-empty"), Text());
  EXPECT_EQ(exchange.header("Content"), std::nullopt);
  EXPECT_EQ(exchange.header("Not-There"), std::nullopt);
  EXPECT_EQ(exchange.expected_body_size(), 26u);
  EXPECT_EQ(read_whole_body(exchange, 5), "abcdefghijklmnopqrstuvwxyz");
}

// Sizes at and past 4294967296 must not wrap, as a 32-bit count would turn that one into 0. Only
// the announced size is checked; the five-byte body is never read.
TEST(WebExchange, AnnouncedBodySizesPastFourGibibytesAreKeptWhole) {
  const struct {
    const char* length;
    std::uint64_t expected;
  } cases[] = {
      {"0", 0},
      {"4294967295", 4294967295u},
      {"4294967296", 4294967296u},
      {"5000000000", 5000000000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    ScriptedServer server(ScriptedReply{
        .bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::string(c.length) + "\r\n\r\nshort",
        .stall_after = std::chrono::milliseconds(200)});
    ASSERT_TRUE(server.listening());
    const std::unique_ptr<WinHttpApi> api = make_platform_win_http();
    WebExchange exchange(*api);
    ASSERT_EQ(exchange.open({.url = server.url("/")}), RequestFailure::kNone);
    EXPECT_EQ(exchange.expected_body_size(), c.expected);
  }
}

// InjectingWinHttp refuses the call named in each row, and open must return that step's failure.
// After the exchange is destroyed, every handle the fake opened must be closed, counted as well as
// checked. The options are chosen so each listed call is made. Only the proxy-credential row sets
// a proxy, and server and proxy credential refusals give the same kCredentialsRefused.
TEST(WebExchange, EachRefusedStepIsItsTypedFailureAndEveryHandleCloses) {
  const struct {
    Call call;
    RequestFailure failure;
    bool proxy_credentials = false;
  } cases[] = {
      {Call::kCheckPlatform, RequestFailure::kNoHttpService},
      {Call::kCrackUrl, RequestFailure::kBadAddress},
      {Call::kOpenSession, RequestFailure::kNoSession},
      {Call::kConnect, RequestFailure::kNoConnection},
      {Call::kOpenRequest, RequestFailure::kNoRequest},
      {Call::kSetTimeouts, RequestFailure::kTimeoutsRefused},
      {Call::kServerCredentials, RequestFailure::kCredentialsRefused},
      {Call::kProxyCredentials, RequestFailure::kCredentialsRefused, true},
      {Call::kSetOption, RequestFailure::kCookieOptionRefused},
      {Call::kRedirectOption, RequestFailure::kRedirectOptionRefused},
      {Call::kAddHeaders, RequestFailure::kHeadersRefused},
      {Call::kSend, RequestFailure::kSendFailed},
      {Call::kReceive, RequestFailure::kNoResponse},
  };
  ScriptedServer server(ScriptedReply{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});
  ASSERT_TRUE(server.listening());
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failure));
    InjectingWinHttp api;
    api.fail_at = c.call;
    {
      // Scoped so the exchange is destroyed, and its handles released, before the close checks
      // run.
      WebExchange exchange(api);
      EXPECT_EQ(exchange.open({.url = server.url("/"),
                               .no_redirect = true,
                               .user_name = "user",
                               .password = "secret",
                               .proxy = c.proxy_credentials ? "127.0.0.1:9" : "",
                               .proxy_user = c.proxy_credentials ? "puser" : "",
                               .proxy_password = c.proxy_credentials ? "psecret" : ""}),
                c.failure);
    }
    EXPECT_TRUE(api.all_closed());
    EXPECT_EQ(api.opened(), api.closed());
  }
}

// Each message starts with the failure's three-digit number and a space, and
// outcome_of_status_text reads the failure back from it. kNone has an empty message, and messages
// are in GBK, as the kSendFailed check with its 711 shows.
TEST(RequestFailure, EachFailureHasItsNumberedMessageAndReadsBackFromIt) {
  const RequestFailure failures[] = {
      RequestFailure::kNoHttpService,
      RequestFailure::kBadAddress,
      RequestFailure::kNoSession,
      RequestFailure::kNoConnection,
      RequestFailure::kNoRequest,
      RequestFailure::kTimeoutsRefused,
      RequestFailure::kCredentialsRefused,
      RequestFailure::kCookieOptionRefused,
      RequestFailure::kRedirectOptionRefused,
      RequestFailure::kHeadersRefused,
      RequestFailure::kSendFailed,
      RequestFailure::kNoResponse,
      RequestFailure::kReadFailed,
      RequestFailure::kCancelled,
  };
  for (const RequestFailure failure : failures) {
    const std::string_view message = failure_message(failure);
    SCOPED_TRACE(std::string(message));
    EXPECT_EQ(message.substr(0, 4), std::to_string(static_cast<int>(failure)) + " ");
    const RequestOutcome outcome = outcome_of_status_text(message);
    EXPECT_EQ(outcome.failure, failure);
    EXPECT_FALSE(outcome.succeeded());
  }
  EXPECT_EQ(failure_message(RequestFailure::kNone), "");
  EXPECT_EQ(failure_message(RequestFailure::kSendFailed), text::utf8_to_gbk("711 发送请求失败!"));
}

// A text is read by its first three digits, followed by its end or a space. 200 to 299 succeed,
// and other numbers become the status, except failure numbers such as 712 and 713, which set the
// failure and leave status 0; 706 matches no failure and stays a status. Two digits, four digits,
// a non-digit or empty text give kNone with status 0.
TEST(RequestFailure, StatusTextsReadAsOutcomes) {
  const struct {
    const char* text;
    RequestFailure failure;
    int status_code;
    bool succeeded;
  } cases[] = {
      {"200 OK", RequestFailure::kNone, 200, true},
      {"204", RequestFailure::kNone, 204, true},
      {"299 Odd", RequestFailure::kNone, 299, true},
      {"302 Found", RequestFailure::kNone, 302, false},
      {"503 Service Unavailable", RequestFailure::kNone, 503, false},
      {"706 no such message", RequestFailure::kNone, 706, false},
      {"712", RequestFailure::kNoResponse, 0, false},
      {"713 x", RequestFailure::kReadFailed, 0, false},
      {"", RequestFailure::kNone, 0, false},
      {"20", RequestFailure::kNone, 0, false},
      {"2000 x", RequestFailure::kNone, 0, false},
      {"2x0 OK", RequestFailure::kNone, 0, false},
      {"kept", RequestFailure::kNone, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const RequestOutcome outcome = outcome_of_status_text(c.text);
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(outcome.status_code, c.status_code);
    EXPECT_EQ(outcome.succeeded(), c.succeeded);
  }
}

// web_request fills both the typed outcome and the status text, and they must agree on the
// failure. A broken body keeps the 200 already received, while a refused send leaves status 0.
TEST(WebRequestOutcome, SaysAsValuesWhatTheStatusTextSays) {
  const struct {
    const char* what;
    std::string reply;
    std::optional<Call> fail_at;
    RequestFailure failure;
    int status_code;
  } cases[] = {
      {"an answer", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", std::nullopt,
       RequestFailure::kNone, 200},
      {"a server error", "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n",
       std::nullopt, RequestFailure::kNone, 503},
      {"a refused send", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", Call::kSend,
       RequestFailure::kSendFailed, 0},
      {"a broken body", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", Call::kReadData,
       RequestFailure::kReadFailed, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer server(ScriptedReply{c.reply});
    ASSERT_TRUE(server.listening());
    InjectingWinHttp api;
    api.fail_at = c.fail_at;
    const WebResponse response = web_request(api, {.url = server.url("/"), .timeout_seconds = 5});
    EXPECT_EQ(response.outcome.failure, c.failure);
    EXPECT_EQ(response.outcome.status_code, c.status_code);
    EXPECT_EQ(response.outcome.failure, outcome_of_status_text(response.status_text).failure);
  }
}

}  // namespace
}  // namespace torvane::http
