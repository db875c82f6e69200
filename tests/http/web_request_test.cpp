// SPDX-License-Identifier: MIT
#include "http/web_request.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "runtime/com_init.h"
#include "tests/http/injecting_win_http.h"
#include "tests/http/web_request_call.h"
#include "tests/support/scripted_server.h"
#include "tests/support/wine_probe.h"
#include "text/codepage.h"

namespace torvane::http {
namespace {

using std::chrono::milliseconds;
using testing::http_response;
using testing::ScriptedReply;
using testing::ScriptedServer;

// A 200 reply with the given body and optional extra header lines, built through http_response.
ScriptedReply ok(std::string_view body, std::string_view headers = "") {
  return {http_response("HTTP/1.1 200 OK", headers, body)};
}

class WebRequest : public InitCounterKept {};

// Plain substring test, used to search raw request and header text.
bool has(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

bool under_wine() { return test::running_under_wine(); }

// The full request is compared in order, after without_service_lines, so the default headers and
// their sequence are pinned. Content-Length is 7 for the 7-byte body. Host is checked on its own
// because it carries the server's port.
TEST_F(WebRequest, PostSendsBodyAndDefaultHeadersAndReturnsText) {
  ScriptedServer server(ok("hello"));
  RequestCall call{.url = server.url("/dwr/call.dwr"), .method = kPost, .body = "a=1&b=2"};
  call.run();
  EXPECT_EQ(call.result, "hello");
  EXPECT_EQ(call.status, "200 OK");
  EXPECT_EQ(call.location, "");
  EXPECT_EQ(call.bytes, (Bytes{'h', 'e', 'l', 'l', 'o'}));
  const std::string port = std::to_string(server.port());
  EXPECT_TRUE(has(server.last_request(), "\r\nHost: 127.0.0.1:" + port + "\r\n"));
  EXPECT_EQ(torvane::testing::without_service_lines(server.last_request()),
            "POST /dwr/call.dwr HTTP/1.1\r\n"
            "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; "
            "Trident/5.0)\r\n"
            "Accept: text/html, application/xhtml+xml, */*\r\n"
            "Accept-Encoding: gbk, GB2312\r\n"
            "Accept-Language: zh-cn\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            "Cache-Control: no-cache\r\n"
            "Content-Length: 7\r\n"
            "\r\n"
            "a=1&b=2");
}

// 0 to 3 map to GET, POST, HEAD and PUT. Any other value, such as 7 or −1, falls back to GET.
TEST_F(WebRequest, MethodNumbersMapToVerbs) {
  const std::pair<int, std::string> cases[] = {{0, "GET / "}, {1, "POST / "}, {2, "HEAD / "},
                                               {3, "PUT / "}, {7, "GET / "},  {-1, "GET / "}};
  // One reply serves every request in the loop.
  ScriptedServer server(ScriptedReply{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"});
  for (const auto& [method, request_line] : cases) {
    SCOPED_TRACE(method);
    RequestCall call{.url = server.url(), .method = method};
    call.run();
    EXPECT_EQ(call.status, "200 OK");
    EXPECT_TRUE(server.last_request().starts_with(request_line)) << server.last_request();
  }
}

// A GET given a body sends it with a Content-Length, just as POST and PUT do.
TEST_F(WebRequest, EveryVerbButHeadSendsItsBody) {
  ScriptedServer server(ScriptedReply{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"});
  for (const auto& [method, verb] : {std::pair{kGet, "GET"}, {kPost, "POST"}, {kPut, "PUT"}}) {
    SCOPED_TRACE(verb);
    RequestCall call{.url = server.url(), .method = method, .body = "k=v"};
    call.run();
    const std::string request = server.last_request();
    EXPECT_TRUE(request.starts_with(std::string(verb) + " / HTTP/1.1\r\n"));
    EXPECT_TRUE(has(request, "\r\nContent-Length: 3\r\n"));
    EXPECT_TRUE(request.ends_with("\r\n\r\nk=v"));
  }
  // An empty POST still announces Content-Length 0, while a bodyless GET sends no Content-Length
  // at all.
  RequestCall empty_post{.url = server.url(), .method = kPost};
  empty_post.run();
  EXPECT_TRUE(has(server.last_request(), "\r\nContent-Length: 0\r\n"));
  RequestCall plain_get{.url = server.url()};
  plain_get.run();
  EXPECT_FALSE(has(server.last_request(), "Content-Length"));
}

// Header names are matched without regard to case. The caller's user-agent replaces the default
// one, but the caller's content-type gives way to the default form type.
TEST_F(WebRequest, CallerHeadersComeFirstAndAreAddedOrReplaced) {
  ScriptedServer server(ok("x"));
  RequestCall call{.url = server.url(),
                   .extra_headers = "user-agent: me\r\ncontent-type: text/plain\r\nX-Accept: 1"};
  call.run();
  const std::string request = server.last_request();
  EXPECT_TRUE(has(request, "\r\nuser-agent: me\r\n"));
  EXPECT_FALSE(has(request, "Mozilla"));
  EXPECT_TRUE(has(request, "\r\nContent-Type: application/x-www-form-urlencoded\r\n"));
  EXPECT_FALSE(has(request, "text/plain")) << request;
  // X-Accept held the search text, so no Accept line goes out at all.
  EXPECT_FALSE(has(request, "\r\nAccept: "));
  // No Expect line is added, so no server has to answer 100 Continue first.
  EXPECT_FALSE(has(request, "Expect:"));
  if (under_wine()) {
    GTEST_SKIP() << "Wine's WinHTTP moves a replaced header line to the end of the request";
  }
  // The default Content-Type line replaces the caller's lower-case one where it stood.
  EXPECT_TRUE(has(request,
                  "\r\nuser-agent: me\r\nContent-Type: application/x-www-form-urlencoded"
                  "\r\nX-Accept: 1\r\n"))
      << request;
}

// A line with no name and colon fails at adding headers, before anything is sent.
TEST_F(WebRequest, AMalformedCallerHeaderFailsWith710) {
  ScriptedServer server(ok("x"));
  RequestCall call{.url = server.url(), .extra_headers = "not a header line"};
  call.run();
  EXPECT_EQ(call.result, "");
  EXPECT_EQ(call.status, text::utf8_to_gbk("710 设置协议头失败!"));
  EXPECT_TRUE(server.requests().empty());
}

// A CR or LF inside a caller line, not part of a CRLF pair, would split one line into two. Every
// such case is refused with 710.
TEST_F(WebRequest, ACallerLineHoldingABareLineBreakFailsWith710AndSendsNothing) {
  ScriptedServer server(ok("x"));
  const char* const cases[] = {
      "X-A: 1\rX-Injected: 2",
      "X-A: 1\nX-Injected: 2",
      "X-A: 1\r",
      "X-A: 1\r\nX-B: \r2",
  };
  for (const char* extra : cases) {
    // PrintToString shows the CR and LF escaped in the trace.
    SCOPED_TRACE(::testing::PrintToString(std::string(extra)));
    InjectingWinHttp api;
    // status is preset to "kept" to prove the failure overwrites it.
    RequestCall call{.url = server.url(), .extra_headers = extra, .status = "kept"};
    call.run(api);
    EXPECT_EQ(call.result, "");
    EXPECT_EQ(call.status, text::utf8_to_gbk("710 设置协议头失败!"));
    // Every handle opened before the failure is closed again.
    EXPECT_TRUE(api.all_closed());
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(WebRequest, CallerHeadersEndAtTheirFirstZeroByte) {
  ScriptedServer server(ok("x"));
  // The explicit length keeps the embedded zero byte; the const char* constructor would stop at
  // it.
  RequestCall call{.url = server.url(), .extra_headers = std::string("X-A: 1\0\r\nX-B: 2", 14)};
  call.run();
  const std::string request = server.last_request();
  // X-A is the last caller line, followed directly by the defaults; X-B beyond the zero is never
  // sent.
  EXPECT_TRUE(has(request, "\r\nX-A: 1\r\nUser-Agent: Mozilla/")) << request;
  EXPECT_FALSE(has(request, "X-B"));
  EXPECT_FALSE(has(request, std::string(1, '\0')));
}

TEST_F(WebRequest, ABodyEndsAtItsFirstZeroByte) {
  ScriptedServer server(ok("x"));
  RequestCall call{.url = server.url(), .method = kPost, .body = std::string("a=1\0b=2", 7)};
  call.run();
  // Only "a=1", the 3 bytes before the zero, goes out.
  EXPECT_TRUE(torvane::testing::without_service_lines(server.last_request())
                  .ends_with("\r\nContent-Length: 3\r\n\r\na=1"))
      << server.last_request();
}

// The URL has a query but no path. The request line is then just "/", and the query is dropped.
TEST_F(WebRequest, EmptyPathSendsSlashWithoutTheQuery) {
  ScriptedServer server(ok("x"));
  RequestCall call{.url = server.url("?q=1")};
  call.run();
  EXPECT_TRUE(server.last_request().starts_with("GET / HTTP/1.1\r\n"));
  // Percent escapes pass through unchanged. The GBK bytes in the query go out re-encoded as UTF-8
  // and percent-escaped.
  call.url = server.url("/p/a%20b?q=1&r=\xD6\xD0");
  call.run();
  EXPECT_TRUE(server.last_request().starts_with("GET /p/a%20b?q=1&r=%E4%B8%AD HTTP/1.1\r\n"))
      << server.last_request();
}

TEST_F(WebRequest, CookieJarIsSentAndReceivesTheMergedCookies) {
  ScriptedServer server(ok("x", "set-cookie: a=9; Path=/\r\nSET-COOKIE: c=3\r\n"));
  struct Case {
    const char* name;
    bool with_jar;
    const char* jar;
    const char* extra;
    const char* cookie_line;  // expected on the wire, or null for none
    const char* jar_after;
  };
  // The reply's cookies lead the merged jar, and replace a jar entry of the same name (a=1 becomes
  // a=9). Other jar entries, such as b=2, follow. Without a jar, the jar is left as given.
  const Case cases[] = {
      {"jar sent", true, "a=1; b=2", "", "Cookie: a=1; b=2\r\n", "a=9; c=3; b=2"},
      {"empty jar sends nothing", true, "", "", nullptr, "a=9; c=3"},
      {"caller line wins", true, "a=1", "Cookie: z=0", "Cookie: z=0\r\n", "a=9; c=3"},
      {"no jar", false, "a=1", "", nullptr, "a=1"},
      {"caller line without a jar", false, "", "Cookie: z=0", "Cookie: z=0\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RequestCall call{
        .url = server.url(), .with_jar = c.with_jar, .jar = c.jar, .extra_headers = c.extra};
    call.run();
    const std::string request = server.last_request();
    if (c.cookie_line != nullptr) {
      EXPECT_TRUE(has(request, c.cookie_line)) << request;
      // Exactly one Cookie line: its first and last positions coincide.
      EXPECT_EQ(request.find("Cookie:"), request.rfind("Cookie:"));
    } else {
      EXPECT_FALSE(has(request, "Cookie:")) << request;
    }
    // new_cookies is joined with ";" when a jar is given and with "; " without one.
    EXPECT_EQ(call.new_cookies, c.with_jar ? "a=9;c=3" : "a=9; c=3");
    EXPECT_EQ(call.jar, c.jar_after);
  }
}

// Lower- and upper-case Set-Cookie lines are collected and rewritten as "Set-Cookie" in
// response_headers. With no jar, new_cookies also picks up the X-Note line, recased as the code
// expects.
TEST_F(WebRequest, SetCookieLinesInAnyCaseAreCollectedAndRenamed) {
  ScriptedServer server(
      ok("x", "set-cookie: a=1; Path=/\r\nSET-COOKIE: b=2\r\nX-Note: set-cookie\r\n"));
  RequestCall call{.url = server.url()};
  call.run();
  EXPECT_EQ(call.new_cookies, "a=1; b=2; X-Note: Set-Cookie");
  EXPECT_TRUE(has(call.response_headers, "\r\nSet-Cookie: a=1; Path=/\r\nSet-Cookie: b=2\r\n"));
  EXPECT_TRUE(call.response_headers.starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_TRUE(call.response_headers.ends_with("\r\n\r\n"));

  ScriptedServer plain(ok("x"));
  RequestCall none{.url = plain.url()};
  none.run();
  EXPECT_EQ(none.new_cookies, "");
}

TEST_F(WebRequest, ACookieHoldingALineBreakIsNotCollected) {
  // Only the name=value pair counts: a bare CR among the attributes is left with them.
  ScriptedServer server(ok("x",
                           "Set-Cookie: a=1\rX-Injected: yes\r\n"
                           "Set-Cookie: b=2; Path=/\rjunk\r\n"
                           "Set-Cookie: c=3\r; Path=/\r\n"));
  RequestCall call{.url = server.url(), .with_jar = true, .jar = "j=0"};
  call.run();
  EXPECT_EQ(call.status, "200 OK");
  // a=1 and c=3 have a bare CR in or right after the name=value pair, so only b=2 is collected.
  EXPECT_EQ(call.new_cookies, "b=2");
  EXPECT_EQ(call.jar, "b=2; j=0");

  // The jar goes out again unharmed.
  ScriptedServer next(ok("x"));
  // The jar from the first call goes out whole as one Cookie line.
  RequestCall again{.url = next.url(), .with_jar = true, .jar = call.jar};
  again.run();
  EXPECT_TRUE(has(next.last_request(), "\r\nCookie: b=2; j=0\r\n")) << next.last_request();
}

// With no_redirect, the 302's own body and status come back, and Location fills location. The
// target is never asked for.
TEST_F(WebRequest, NoRedirectHandsBackTheTarget) {
  ScriptedServer server(std::vector<ScriptedReply>{
      {http_response("HTTP/1.1 302 Found", "Location: /next\r\n", "moved")},
      ok("final", "X-Final: yes\r\n"),
  });
  RequestCall call{.url = server.url("/start"),
                   .method = kPost,
                   .body = "x=1",
                   .no_redirect = true,
                   .location = "kept"};
  call.run();
  EXPECT_EQ(call.result, "moved");
  EXPECT_EQ(call.status, "302 Found");
  EXPECT_EQ(call.location, "/next");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(WebRequest, RedirectsAreFollowedAndPostBecomesGet) {
  if (under_wine()) {
    GTEST_SKIP() << "Wine's WinHTTP re-sends a POST answered by 302 without its body, and the "
                    "exchange fails";
  }
  ScriptedServer server(std::vector<ScriptedReply>{
      {http_response("HTTP/1.1 302 Found", "Location: /next?a=1\r\n", "moved")},
      ok("final", "X-Final: yes\r\n"),
  });
  // location is preset to "kept". The redirect is followed, the final reply has no Location, and
  // the value stays untouched.
  RequestCall call{.url = server.url("/start"), .method = kPost, .body = "x=1", .location = "kept"};
  call.run();
  EXPECT_EQ(call.result, "final");
  EXPECT_EQ(call.status, "200 OK");
  EXPECT_EQ(call.location, "kept");
  EXPECT_TRUE(call.response_headers.starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_TRUE(has(call.response_headers, "X-Final: yes"));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The 302 turns the POST into a GET for the target, with the target's query and without a body.
  EXPECT_TRUE(requests[1].starts_with("GET /next?a=1 HTTP/1.1\r\n")) << requests[1];
  EXPECT_FALSE(has(requests[1], "Content-Length"));
}

// A 307 keeps both the method and the body for the next hop.
TEST_F(WebRequest, TemporaryRedirectKeepsPostAndItsBody) {
  ScriptedServer server(std::vector<ScriptedReply>{
      {http_response("HTTP/1.1 307 Temporary Redirect", "Location: /again\r\n", "")},
      ok("done"),
  });
  RequestCall call{.url = server.url(), .method = kPost, .body = "x=1"};
  call.run();
  EXPECT_EQ(call.result, "done");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[1].starts_with("POST /again HTTP/1.1\r\n"));
  EXPECT_TRUE(requests[1].ends_with("\r\n\r\nx=1"));
}

// A cookie set by a redirect reaches the next hop only when a jar is given; without one, cookies
// are disabled in the service.
TEST_F(WebRequest, CookiesSetDuringRedirectsReachLaterHopsOnlyWithAJar) {
  ScriptedServer server(std::vector<ScriptedReply>{
      {http_response("HTTP/1.1 302 Found", "Set-Cookie: hop=1; Path=/\r\nLocation: /b\r\n", "")},
      ok("end"),
  });
  RequestCall with_jar{.url = server.url("/a"), .with_jar = true, .jar = "j=0"};
  with_jar.run();
  EXPECT_EQ(with_jar.result, "end");
  ASSERT_EQ(server.requests().size(), 2u);
  // One Cookie line carries both the cookie set on the way and the jar, in the order the
  // service puts them.
  const std::string second = server.requests()[1];
  EXPECT_TRUE(has(second, "Cookie: hop=1; j=0\r\n") || has(second, "Cookie: j=0; hop=1\r\n"))
      << second;
  EXPECT_EQ(second.find("Cookie:"), second.rfind("Cookie:"));

  ScriptedServer again(std::vector<ScriptedReply>{
      {http_response("HTTP/1.1 302 Found", "Set-Cookie: hop=1; Path=/\r\nLocation: /b\r\n", "")},
      ok("end"),
  });
  RequestCall without{.url = again.url("/a")};
  without.run();
  ASSERT_EQ(again.requests().size(), 2u);
  EXPECT_FALSE(has(again.requests()[1], "Cookie"));
}

// Every reply redirects to itself. After the first request and ten redirects, 11 in all, the call
// fails with 712.
TEST_F(WebRequest, MoreThanTenRedirectsFail) {
  ScriptedServer server(
      ScriptedReply{http_response("HTTP/1.1 302 Found", "Location: /loop\r\n", "")});
  RequestCall call{.url = server.url()};
  call.run();
  EXPECT_EQ(call.result, "");
  EXPECT_EQ(call.status, text::utf8_to_gbk("712 服务器未响应!"));
  EXPECT_EQ(server.requests().size(), 11u);
}

TEST_F(WebRequest, ZeroByteInTheBody) {
  ScriptedServer server(ok(std::string_view("ab\0cd", 5)));
  RequestCall call{.url = server.url()};
  call.run();
  // The text stops at the first zero byte; bytes keeps all five.
  EXPECT_EQ(call.result, "ab");
  EXPECT_EQ(call.bytes, (Bytes{'a', 'b', 0, 'c', 'd'}));
}

TEST_F(WebRequest, MetaDeclaredUtf8BodyIsDecoded) {
  ScriptedServer server(ok("<meta charset=\"utf-8\"><p>\xE4\xB8\xAD\xE6\x96\x87</p>"));
  RequestCall call{.url = server.url()};
  call.run();
  // The page declares UTF-8, so its text is converted to GBK.
  EXPECT_EQ(call.result, "<meta charset=\"utf-8\"><p>\xD6\xD0\xCE\xC4</p>");  // 中文
  // bytes stays the raw body: 22 bytes of meta, 3 of <p>, 6 of UTF-8, 4 of </p>, giving 35.
  EXPECT_EQ(call.bytes.size(), 35u);
}

TEST_F(WebRequest, CompressedBodiesArriveAsSent) {
  const std::string gzip_bytes(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x4b\x04\x00\x43\xbe\xb7"
      "\xe8\x01\x00\x00\x00",
      21);
  ScriptedServer server(ok(gzip_bytes, "Content-Encoding: gzip\r\n"));
  RequestCall call{.url = server.url()};
  call.run();
  // The gzip body is handed back exactly as sent, with no decompression.
  EXPECT_EQ(call.bytes, Bytes(gzip_bytes.begin(), gzip_bytes.end()));
}

// Seconds become milliseconds (5 → 5000). Zero or negative gives 30000, and INT_MAX stays INT_MAX
// instead of overflowing. The injected send failure means nothing has to listen on port 9.
TEST_F(WebRequest, TimeoutSecondsSetAllFourTimeouts) {
  const std::pair<int, int> cases[] = {{5, 5000}, {0, 30000}, {-3, 30000}, {INT_MAX, INT_MAX}};
  for (const auto& [seconds, ms] : cases) {
    SCOPED_TRACE(seconds);
    InjectingWinHttp api;
    api.fail_at = InjectingWinHttp::Call::kSend;
    RequestCall call{.url = "http://127.0.0.1:9/", .timeout_seconds = seconds};
    call.run(api);
    EXPECT_EQ(api.timeouts, (std::vector<int>{ms, ms, ms, ms}));
  }
}

TEST_F(WebRequest, TheLargestTimeoutStillCompletesARequest) {
  // Every time-out then holds INT_MAX ms; adding them up must not overflow.
  ScriptedServer server(ok("slow"));
  // INT_MAX seconds, which the previous test shows become INT_MAX ms for each of the four
  // time-outs.
  RequestCall call{.url = server.url(), .timeout_seconds = INT_MAX};
  call.run();
  EXPECT_EQ(call.result, "slow");
  EXPECT_EQ(call.status, "200 OK");
}

TEST_F(WebRequest, WhatTheServiceIsGiven) {
  struct Case {
    const char* url;
    const char* proxy;
    AccessType access;
    std::u16string proxy_name;
    bool secure;
    std::u16string object_name;
    std::uint16_t port;
  };
  // Without a proxy the access type is kNoProxy. With one, an http URL gets the proxy name
  // "http=p:8", while https gets the bare "p:8". Ports default to 80 and 443.
  const Case cases[] = {
      {"http://h.example/a?b", "", AccessType::kNoProxy, u"", false, u"/a?b", 80},
      {"http://h.example:81/a", "p:8", AccessType::kNamedProxy, u"http=p:8", false, u"/a", 81},
      {"https://h.example/", "p:8", AccessType::kNamedProxy, u"p:8", true, u"/", 443},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    InjectingWinHttp api;
    api.fail_at = InjectingWinHttp::Call::kSend;
    RequestCall call{.url = c.url, .proxy = c.proxy};
    call.run(api);
    EXPECT_EQ(api.access, c.access);
    EXPECT_TRUE(api.proxy_name == c.proxy_name);
    EXPECT_EQ(api.secure, c.secure);
    EXPECT_TRUE(api.object_name == c.object_name);
    EXPECT_EQ(api.port, c.port);
    EXPECT_TRUE(api.host == u"h.example");
    EXPECT_TRUE(api.all_closed());
  }
}

TEST_F(WebRequest, AQueryRightAfterTheHostLeavesTheObjectNameSlash) {
  if (under_wine()) {
    GTEST_SKIP() << "Wine's WinHttpCrackUrl reads a query right after the host name as part of "
                    "the host name";
  }
  InjectingWinHttp api;
  api.fail_at = InjectingWinHttp::Call::kSend;
  RequestCall call{.url = "https://h.example?x"};
  call.run(api);
  EXPECT_TRUE(api.host == u"h.example");
  EXPECT_TRUE(api.object_name == u"/");
  EXPECT_EQ(api.port, 443);
  EXPECT_TRUE(api.secure);
}

// The options must come in this order. A jar enables kEnableSslRevocation; no jar disables
// cookies. no_redirect then adds kDisableRedirects.
TEST_F(WebRequest, CookieOptionsFollowTheJar) {
  for (const bool with_jar : {false, true}) {
    for (const bool no_redirect : {false, true}) {
      InjectingWinHttp api;
      api.fail_at = InjectingWinHttp::Call::kSend;
      RequestCall call{
          .url = "http://127.0.0.1:9/", .with_jar = with_jar, .no_redirect = no_redirect};
      call.run(api);
      std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
          with_jar ? std::pair{kOptionEnableFeature, kEnableSslRevocation}
                   : std::pair{kOptionDisableFeature, kDisableCookies}};
      if (no_redirect) expected.emplace_back(kOptionDisableFeature, kDisableRedirects);
      EXPECT_EQ(api.options, expected);
    }
  }
}

TEST_F(WebRequest, CredentialsGoOutAsBasicAuthorization) {
  ScriptedServer server(ok("x"));
  RequestCall call{.url = server.url(), .user_name = "user", .password = "secret"};
  call.run();
  EXPECT_TRUE(has(server.last_request(), "\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n"));
  // A user name with no password sends no Authorization at all.
  RequestCall half{.url = server.url(), .user_name = "user"};
  half.run();
  EXPECT_FALSE(has(server.last_request(), "Authorization"));
}

// Credentials go on both hops to the origin, including the redirect within it, but not to the
// server on another port.
TEST_F(WebRequest, CredentialsStayWithTheirHostAcrossRedirects) {
  ScriptedServer elsewhere(ok("elsewhere"));
  ScriptedServer origin(std::vector<ScriptedReply>{
      {http_response("HTTP/1.1 302 Found", "Location: /again\r\n", "")},
      {http_response("HTTP/1.1 302 Found", "Location: " + elsewhere.url("/taken") + "\r\n", "")},
  });
  RequestCall call{.url = origin.url("/start"), .user_name = "user", .password = "secret"};
  call.run();
  EXPECT_EQ(call.result, "elsewhere");
  const auto hops = origin.requests();
  ASSERT_EQ(hops.size(), 2u);
  for (const std::string& hop : hops) EXPECT_TRUE(has(hop, "\r\nAuthorization: Basic ")) << hop;
  if (under_wine()) {
    GTEST_SKIP() << "Wine's WinHTTP sends the server credentials on to a redirect target on "
                    "another port";
  }
  EXPECT_FALSE(has(elsewhere.last_request(), "Authorization")) << elsewhere.last_request();
}

TEST_F(WebRequest, HttpRequestsGoThroughTheProxy) {
  if (under_wine()) {
    GTEST_SKIP() << "Wine's WinHTTP cannot open a session with an \"http=host:port\" proxy";
  }
  ScriptedServer proxy(ok("via proxy"));
  // target.invalid is never contacted: the request goes to the proxy in absolute form, carrying
  // Proxy-Authorization.
  RequestCall call{.url = "http://target.invalid/page?x=1",
                   .proxy = "127.0.0.1:" + std::to_string(proxy.port()),
                   .proxy_user = "pu",
                   .proxy_password = "pp"};
  call.run();
  EXPECT_EQ(call.result, "via proxy");
  const std::string request = proxy.last_request();
  EXPECT_TRUE(request.starts_with("GET http://target.invalid/page?x=1 HTTP/1.1\r\n")) << request;
  EXPECT_TRUE(has(request, "\r\nProxy-Authorization: Basic cHU6cHA=\r\n"));
  EXPECT_FALSE(has(request, "Proxy-Connection"));
}

TEST_F(WebRequest, ARefusedConnectionFailsWith711) {
  // The port of a server that has just shut down, so the connection is refused.
  std::uint16_t port = 0;
  {
    ScriptedServer closed(ok("x"));
    port = closed.port();
  }
  RequestCall call{.url = "http://127.0.0.1:" + std::to_string(port) + "/", .status = "kept"};
  call.run();
  EXPECT_EQ(call.result, "");
  EXPECT_EQ(call.status, text::utf8_to_gbk("711 发送请求失败!"));
}

TEST_F(WebRequest, AStallBeforeTheHeadersFailsWith712) {
  if (under_wine()) {
    GTEST_SKIP() << "WinHttpSetTimeouts does not bound Wine's wait for the response headers";
  }
  // The reply waits 3 s against a 1 s time-out, so no headers arrive in time.
  ScriptedServer server(ScriptedReply{.bytes = http_response("HTTP/1.1 200 OK", "", "late"),
                                      .delay_before = milliseconds(3000)});
  RequestCall call{.url = server.url(), .timeout_seconds = 1};
  call.run();
  EXPECT_EQ(call.result, "");
  EXPECT_EQ(call.status, text::utf8_to_gbk("712 服务器未响应!"));
}

// The 4 body bytes that arrived before the stall are kept as the text. Cookies from the complete
// headers are still collected.
TEST_F(WebRequest, AStallInTheBodyKeepsTheBytesAndReports713) {
  ScriptedServer server(ScriptedReply{
      .bytes = "HTTP/1.1 200 OK\r\nSet-Cookie: s=1\r\nContent-Length: 100\r\n\r\npart",
      .stall_after = milliseconds(3000)});
  RequestCall call{.url = server.url(), .timeout_seconds = 1};
  call.run();
  EXPECT_EQ(call.result, "part");
  EXPECT_EQ(call.status, text::utf8_to_gbk("713 读取数据失败!"));
  EXPECT_EQ(call.new_cookies, "s=1");
}

TEST_F(WebRequest, AServerClosingMidBodyKeepsTheBytes) {
  if (under_wine()) {
    GTEST_SKIP() << "Wine's WinHTTP reports a body cut short of its Content-Length as complete";
  }
  // Only 10 of the announced 100 body bytes arrive before the close.
  ScriptedServer server(ScriptedReply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst part"});
  RequestCall call{.url = server.url()};
  call.run();
  EXPECT_EQ(call.result, "first part");
  EXPECT_EQ(call.bytes.size(), 10u);
  EXPECT_EQ(call.status, text::utf8_to_gbk("713 读取数据失败!"));
}

TEST_F(WebRequest, ABodyEndingWithTheConnectionIsComplete) {
  // With no length, the connection's end is the body's end, so the result is a normal 200.
  ScriptedServer server(ScriptedReply{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil close"});
  RequestCall call{.url = server.url()};
  call.run();
  EXPECT_EQ(call.result, "until close");
  EXPECT_EQ(call.status, "200 OK");
}

TEST_F(WebRequest, InterimResponsesAreSkipped) {
  if (under_wine()) {
    GTEST_SKIP() << "Wine's WinHTTP takes an interim 100 Continue for the response and fails";
  }
  // The interim 100 Continue is skipped; both status and headers come from the 200 that follows.
  ScriptedServer server(
      ScriptedReply{"HTTP/1.1 100 Continue\r\n\r\n" + http_response("HTTP/1.1 200 OK", "", "ok")});
  RequestCall call{.url = server.url(), .method = kPost, .body = "x"};
  call.run();
  EXPECT_EQ(call.result, "ok");
  EXPECT_EQ(call.status, "200 OK");
  EXPECT_TRUE(call.response_headers.starts_with("HTTP/1.1 200 OK\r\n"));
}

TEST_F(WebRequest, ChunkedBodyIsJoined) {
  ScriptedServer server(ScriptedReply{
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n"});
  RequestCall call{.url = server.url()};
  call.run();
  EXPECT_EQ(call.result, "abcde");
}

// Trailer lines after the last chunk add neither cookies nor a location to the result.
TEST_F(WebRequest, TrailersAfterAChunkedBodyLeaveTheResponseHeadersAlone) {
  ScriptedServer server(
      ScriptedReply{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nSet-Cookie: a=1\r\n\r\n"
                    "3\r\nabc\r\n0\r\nSet-Cookie: late=2\r\nLocation: /late\r\n\r\n"});
  RequestCall call{.url = server.url()};
  call.run();
  EXPECT_EQ(call.result, "abc");
  EXPECT_EQ(call.status, "200 OK");
  EXPECT_TRUE(call.response_headers.starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(call.new_cookies, "a=1");
  EXPECT_EQ(call.location, "");
}

TEST_F(WebRequest, CallsOnSeveralThreadsDoNotInterfere) {
  // Each reply depends on its request, so an answer crossing to another thread's call would show
  // up in result or new_cookies.
  ScriptedServer server([](const std::string& request, std::size_t) {
    // Echo the body back and set a cookie named after it.
    const std::string body = request.substr(request.find("\r\n\r\n") + 4);
    return ScriptedReply{http_response("HTTP/1.1 200 OK", "Set-Cookie: " + body + "=1\r\n", body)};
  });
  std::vector<std::thread> threads;
  // Failures are counted per thread and checked after join, rather than asserted inside the
  // threads.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&server, &failures, t] {
      const int depth = runtime::com_init_depth();
      Text jar;
      for (int i = 0; i < 5; ++i) {
        const std::string name = "t" + std::to_string(t) + "r" + std::to_string(i);
        RequestCall call{
            .url = server.url(), .method = kPost, .body = name, .with_jar = true, .jar = jar};
        call.run();
        jar = call.jar;
        if (call.result != name || call.new_cookies != name + "=1") ++failures[t];
      }
      // Each thread's final jar must start with its own latest cookie, and its init depth must be
      // as it was at the start.
      if (jar.find("t" + std::to_string(t) + "r4=1; ") != 0) ++failures[t];
      if (runtime::com_init_depth() != depth) ++failures[t];
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace torvane::http
