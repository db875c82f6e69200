// SPDX-License-Identifier: MIT
// The request given as one value and answered as one: which fields each way of ending fills.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "http/web_request.h"
#include "tests/http/injecting_win_http.h"
#include "tests/http/web_request_call.h"
#include "tests/support/scripted_server.h"
#include "text/codepage.h"

namespace torvane::http {
namespace {

using Call = InjectingWinHttp::Call;
using testing::http_response;
using testing::ScriptedReply;
using testing::ScriptedServer;

class WebResponseFields : public InitCounterKept {};

// With no_redirect set, the scripted 302 is the final answer, so each case shows what a failure
// injected at one call (or none) leaves in every field of the one WebResponse.
TEST_F(WebResponseFields, EachFieldIsFilledOnceTheCallGotThatFar) {
  // The reply carries one Set-Cookie (s=2), a Location and a body, so every field can be told
  // apart from its empty value.
  ScriptedServer server(ScriptedReply{http_response(
      "HTTP/1.1 302 Found", "Set-Cookie: s=2; Path=/\r\nLocation: /next\r\n", "body")});
  ASSERT_TRUE(server.listening());
  // Each row gives the call made to fail, the expected outcome, the status text written in UTF-8,
  // whether headers exist, the body, the merged jar and the Location. The supplied jar j=1 is kept
  // as it is when no headers came back, and s=2 is placed before it once they did.
  const struct {
    const char* name;
    std::optional<Call> fail_at;
    RequestOutcome outcome;
    const char* status;  // UTF-8
    bool headers;
    const char* text;
    const char* jar;
    std::optional<Text> location;
  } cases[] = {
      {"answered",
       std::nullopt,
       {RequestFailure::kNone, 302},
       "302 Found",
       true,
       "body",
       "s=2; j=1",
       "/next"},
      {"not sent",
       Call::kSend,
       {RequestFailure::kSendFailed, 0},
       "711 发送请求失败!",
       false,
       "",
       "j=1",
       std::nullopt},
      // The response is still taken apart after its body failed.
      {"body unread",
       Call::kReadData,
       {RequestFailure::kReadFailed, 302},
       "713 读取数据失败!",
       true,
       "",
       "s=2; j=1",
       "/next"},
      {"headers unreadable",
       Call::kQueryHeaders,
       {RequestFailure::kNone, 0},
       "",
       false,
       "",
       "j=1",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InjectingWinHttp api;
    api.fail_at = c.fail_at;
    const Text jar = "j=1";
    // keep_bytes makes bytes mirror text, which is checked just below; cookie_jar points at a jar
    // that lives for the whole call.
    const WebResponse response = web_request(api, {.url = server.url("/"),
                                                   .method = kPost,
                                                   .body = "x=1",
                                                   .cookie_jar = &jar,
                                                   .no_redirect = true,
                                                   .timeout_seconds = 5,
                                                   .keep_bytes = true});
    EXPECT_EQ(response.outcome.failure, c.outcome.failure);
    EXPECT_EQ(response.outcome.status_code, c.outcome.status_code);
    // The status text is compared after conversion to GBK, so the expectations in the table can
    // stay UTF-8.
    EXPECT_EQ(response.status_text, text::utf8_to_gbk(c.status));
    EXPECT_EQ(response.headers.has_value(), c.headers);
    if (response.headers) {
      EXPECT_TRUE(response.headers->starts_with("HTTP/1.1 302 Found\r\n"));
    }
    EXPECT_EQ(response.text, c.text);
    EXPECT_EQ(response.bytes, Bytes(c.text, c.text + std::char_traits<char>::length(c.text)));
    // new_cookies holds s=2 exactly in the cases where the headers were read.
    EXPECT_EQ(response.new_cookies, c.headers ? "s=2" : "");
    EXPECT_EQ(response.cookie_jar, std::optional<Text>(c.jar));
    EXPECT_EQ(response.location, c.location);
    EXPECT_FALSE(response.hit_limit);
    // Handles must all be closed on every way of ending, including each injected failure.
    EXPECT_TRUE(api.all_closed());
  }
}

// An empty jar still counts as a supplied jar, so cookie_jar is filled from the new cookies alone.
TEST_F(WebResponseFields, AJarComesBackOnlyWhenOneWasSuppliedEvenAnEmptyOne) {
  ScriptedServer server(ScriptedReply{
      http_response("HTTP/1.1 200 OK", "Set-Cookie: a=9\r\nSet-Cookie: c=3; Path=/\r\n", "ok")});
  const Text empty;
  const WebResponse with_jar = web_request({.url = server.url(), .cookie_jar = &empty});
  EXPECT_EQ(with_jar.cookie_jar, std::optional<Text>("a=9; c=3"));
  // The expected separator differs between the two calls: none after the semicolon with a jar, and
  // "; " without one.
  EXPECT_EQ(with_jar.new_cookies, "a=9;c=3");
  const WebResponse without = web_request({.url = server.url()});
  EXPECT_EQ(without.cookie_jar, std::nullopt);
  EXPECT_EQ(without.new_cookies, "a=9; c=3");
  // Neither named a Location, nor kept the bytes.
  for (const WebResponse* response : {&with_jar, &without}) {
    EXPECT_EQ(response->text, "ok");
    // keep_bytes was not set, so bytes stays empty even though text holds the body.
    EXPECT_TRUE(response->bytes.empty());
    EXPECT_EQ(response->location, std::nullopt);
    EXPECT_TRUE(response->outcome.succeeded());
  }
}

}  // namespace
}  // namespace torvane::http
