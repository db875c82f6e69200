// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "http/web_request.h"
#include "runtime/com_init.h"
#include "tests/http/web_request_call.h"
#include "tests/support/scripted_server.h"
#include "tests/support/wine_probe.h"
#include "text/codepage.h"

namespace torvane::http {
namespace {

using testing::http_response;
using testing::ScriptedReply;
using testing::ScriptedServer;

// Deriving from InitCounterKept makes each test here also fail if it leaves
// runtime::com_init_depth other than it found it.
class WebRequestLimits : public InitCounterKept {};

// body_limit caps how much of the body is read. Going past it counts as a read failure: the 713
// message and kReadFailed, with the 200 status code kept and hit_limit set.
TEST_F(WebRequestLimits, ABodyPastTheLimitStopsThereAsAReadFailure) {
  // Not a multiple of any block size the body is read in.
  constexpr std::size_t kLimit = (std::size_t{1} << 20) + 6;
  // The announced billion bytes mean Content-Length never ends the read before the limit does.
  const std::string endless = "HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n";
  // Latin-1 letters that each become two bytes of GBK: the text outgrows the bytes read, and
  // ends at the last whole letter within the limit.
  const std::string declaration = "<meta charset=\"iso-8859-1\">";
  // The declaration followed by kLimit plus 64 KiB of 0xE9 bytes, so the raw body runs 64 KiB past
  // the limit.
  const std::string growing = endless + declaration + std::string(kLimit + (64u << 10), '\xE9');
  // The declaration is 27 bytes, and kLimit − 27 = 1048555 is odd. So the text stops at 27 + 2 ×
  // 524277 = 1048581 bytes, one short of the limit.
  const std::size_t growing_text = kLimit - (kLimit - declaration.size()) % 2;
  // keep_bytes decides whether the raw body is handed back; text_size is the length the decoded
  // text must have.
  const struct {
    const char* name;
    ScriptedReply reply;
    bool keep_bytes;
    std::size_t text_size;
  } cases[] = {
      {"bytes kept", {.bytes = endless, .filler_bytes = kLimit + (1u << 20)}, true, kLimit},
      {"text alone", {.bytes = endless, .filler_bytes = kLimit + (1u << 20)}, false, kLimit},
      {"text decoded as it arrives",
       {.bytes = growing, .stall_after = std::chrono::seconds(30)},
       false,
       growing_text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.reply);
    const WebResponse response =
        web_request({.url = server.url(), .body_limit = kLimit, .keep_bytes = c.keep_bytes});
    // Kept bytes stop exactly at the limit; without keep_bytes none are returned, yet the text is
    // still produced.
    EXPECT_EQ(response.bytes.size(), c.keep_bytes ? kLimit : 0u);
    EXPECT_EQ(response.text.size(), c.text_size);
    EXPECT_EQ(response.status_text, text::utf8_to_gbk("713 读取数据失败!"));
    EXPECT_EQ(response.outcome.failure, RequestFailure::kReadFailed);
    EXPECT_EQ(response.outcome.status_code, 200);
    // hit_limit is what tells a capped body apart from any other read failure with the same
    // message.
    EXPECT_TRUE(response.hit_limit);
  }
  // A body of exactly the limit's size is whole, and so is an answer that breaks off early.
  for (const std::size_t sent : {kLimit, std::size_t{10}}) {
    SCOPED_TRACE(sent);
    // The reply announces exactly kLimit bytes but sends `sent` of them. With 10, the connection
    // ends long before the announced length.
    ScriptedServer exact(ScriptedReply{
        .bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kLimit) + "\r\n\r\n",
        .filler_bytes = sent});
    const WebResponse whole =
        web_request({.url = exact.url(), .body_limit = kLimit, .keep_bytes = true});
    EXPECT_EQ(whole.bytes.size(), sent);
    // hit_limit stays false both for exactly kLimit bytes and for fewer, so only bytes beyond the
    // limit set it.
    EXPECT_FALSE(whole.hit_limit);
  }
}

// Following a redirect must not wait for the redirect's own body.
TEST_F(WebRequestLimits, ARedirectsBodyIsNotWaitedFor) {
  if (test::running_under_wine()) {
    GTEST_SKIP() << "Wine's WinHTTP re-sends a POST answered by 301/302 without its body, does "
                    "not follow 303, and reads a redirect's whole body before it follows";
  }
  // Each redirect names a body it never finishes: first a long stretch, then silence. With a
  // time-out of 2 s, a hop that waited for that body would fail instead of going on.
  using std::chrono::milliseconds;
  // A Content-Length of 10^12 that no reply comes close to sending.
  const std::string huge = "Content-Length: 1000000000000\r\nLocation: /next\r\n\r\n";
  struct Case {
    const char* status_line;
    std::size_t filler_bytes;
  };
  // Bodies of 64 MiB for 301 and 307, nothing for 302 and one byte for 303. Each reply then stalls
  // 10 s, far past the 2 s time-out.
  const Case cases[] = {
      {"HTTP/1.1 301 Moved Permanently", 64u << 20},
      {"HTTP/1.1 302 Found", 0},
      {"HTTP/1.1 303 See Other", 1},
      {"HTTP/1.1 307 Temporary Redirect", 64u << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status_line);
    ScriptedServer server(std::vector<ScriptedReply>{
        {.bytes = std::string(c.status_line) + "\r\n" + huge,
         .stall_after = milliseconds(10000),
         .filler_bytes = c.filler_bytes},
        {http_response("HTTP/1.1 200 OK", "", "done")},
    });
    // A POST, so both the method-changing redirects (301, 302, 303) and the method-keeping 307 are
    // covered.
    RequestCall call{
        .url = server.url("/start"), .method = kPost, .body = "x=1", .timeout_seconds = 2};
    call.run();
    EXPECT_EQ(call.result, "done");
    EXPECT_EQ(call.status, "200 OK");
    // Exactly two requests reach the server: the redirecting one and its target.
    EXPECT_EQ(server.requests().size(), 2u);
  }
}

// The 1000 ms passed to bounded_get ends the call even while bytes keep arriving often enough to
// reset the 30 s time-out.
TEST_F(WebRequestLimits, ABoundedGetEndsAtItsBoundHoweverSlowlyBytesTrickleIn) {
  // A byte every 100 ms never leaves the 30 s time-out a silence to end on; each answer
  // would take 6 s or more in full.
  using std::chrono::milliseconds;
  // 60 bytes at one per 100 ms take 6 s, six times the bound.
  const std::string body(60, 'b');
  struct Case {
    const char* name;
    std::string at_once;
    std::string trickle;
    const char* status;  // UTF-8
  };
  // A bound hit while headers are still arriving gives 712; a bound hit inside the body gives 713.
  const Case cases[] = {
      {"trickling headers", "HTTP/1.1 200 OK\r\n",
       "X-Slow: " + body + "\r\nContent-Length: 1\r\n\r\nb", "712 服务器未响应!"},
      {"a trickling body", "HTTP/1.1 200 OK\r\nContent-Length: 60\r\n\r\n", body,
       "713 读取数据失败!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(ScriptedReply{
        .bytes = c.at_once, .trickle = c.trickle, .trickle_every = milliseconds(100)});
    const WebResponse response = bounded_get(server.url(), 30, milliseconds(1000));
    EXPECT_EQ(response.status_text, text::utf8_to_gbk(c.status));
    // Fewer than all 60 body bytes arrived before the bound ended the call.
    EXPECT_LT(response.bytes.size(), body.size());
    // The body is plain ASCII with no declaration, so the text must equal the bytes read so far
    // unchanged.
    EXPECT_EQ(response.text, Text(response.bytes.begin(), response.bytes.end()));
  }
  // An answer that comes in time is read whole.
  ScriptedServer quick(ScriptedReply{http_response("HTTP/1.1 200 OK", "", body)});
  const WebResponse response = bounded_get(quick.url(), 30, milliseconds(1000));
  EXPECT_EQ(response.text, body);
  EXPECT_EQ(response.status_text, "200 OK");
  EXPECT_TRUE(response.outcome.succeeded());
}

// EXPECT_TRUE with the size streamed, rather than EXPECT_EQ, keeps a failure from printing
// megabytes of text.
TEST_F(WebRequestLimits, ALargeBodyGivesTheSameTextWhetherItsBytesAreAskedOrNot) {
  // Several megabytes, so the body is kept and handed on in several blocks; with and without
  // a length, so the blocks are sized with and without knowing the whole.
  std::string lines;
  while (lines.size() < (6u << 20)) lines += "<p>\xE4\xB8\xAD\xE6\x96\x87 text</p>\n";
  std::string with_zero = lines;
  // A zero byte at offset 5 MiB + 1. The expected text ends just before it, since the text stops
  // at the first zero byte.
  with_zero[(5u << 20) + 1] = '\0';
  const std::string utf8_page = "<meta charset=\"utf-8\">" + lines;
  // value_or(u"") turns a failed decode into empty text, which then fails the comparison instead
  // of throwing.
  std::u16string wide = text::charset_to_u16(utf8_page, "utf-8").value_or(u"");
  const Text utf8_text = text::u16_to_gbk(wide);
  struct Case {
    const char* name;
    const std::string& body;
    Text text;
  };
  const Case cases[] = {
      {"a zero byte past 5 MB", with_zero, with_zero.substr(0, (5u << 20) + 1)},
      {"declared utf-8", utf8_page, utf8_text},
  };
  for (const Case& c : cases) {
    // With a length, the block sizes can follow the whole size; without one, the body runs until
    // the connection closes.
    for (const bool with_length : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (with_length ? " with a length" : " to the close"));
      ScriptedServer server(
          ScriptedReply{with_length ? http_response("HTTP/1.1 200 OK", "", c.body)
                                    : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + c.body});
      RequestCall call{.url = server.url()};
      call.run();
      EXPECT_TRUE(call.result == c.text) << call.result.size() << " bytes of text";
      EXPECT_TRUE(call.bytes == Bytes(c.body.begin(), c.body.end()));
      // The same request again without a service object and without asking for bytes. The text
      // must not depend on the bytes being requested.
      Text status;
      const Text text = web_request(server.url(), kGet, {}, nullptr, nullptr, {}, nullptr, false,
                                    {}, {}, {}, {}, {}, 0, nullptr, &status);
      EXPECT_EQ(status, "200 OK");
      EXPECT_TRUE(text == c.text) << text.size() << " bytes of text";
    }
  }
}

// A 200 MB announcement must not leave the text with that much capacity once fewer bytes arrive:
// none for HEAD, five for the GET.
TEST_F(WebRequestLimits, AnAnnouncedSizeNeverSentIsNotKeptReserved) {
  // A HEAD answer names a large body and sends none; a short body follows a large announcement.
  const std::pair<int, std::string> cases[] = {
      {kHead, "HTTP/1.1 200 OK\r\nContent-Length: 200000000\r\n\r\n"},
      {kGet, "HTTP/1.1 200 OK\r\nContent-Length: 200000000\r\n\r\nshort"},
  };
  for (const auto& [method, reply] : cases) {
    SCOPED_TRACE(reply);
    ScriptedServer server(ScriptedReply{reply});
    const Text result = web_request(server.url(), method);
    EXPECT_LT(result.capacity(), std::size_t{1} << 20);
  }
}

// Each reply must either give headers and text, or fail cleanly with 712 and empty text.
TEST_F(WebRequestLimits, HostileHeadersGiveAResult) {
  std::string many_cookies;
  for (int i = 0; i < 5000; ++i) many_cookies += "Set-Cookie: c" + std::to_string(i) + "=v\r\n";
  // A single header line of 1 MiB.
  const std::string huge_line = "X-Huge: " + std::string(1 << 20, 'h') + "\r\n";
  struct Case {
    const char* name;
    std::string reply;
    bool answered;
    const char* wine_differs = nullptr;  // why Wine answers otherwise
  };
  const Case cases[] = {
      {"thousands of Set-Cookie lines", http_response("HTTP/1.1 200 OK", many_cookies, "ok"), true},
      {"a header line of 1 MB", http_response("HTTP/1.1 200 OK", huge_line, "ok"), false,
       "Wine's WinHTTP sets no limit on the size of the response headers"},
      {"no status line", "hello there\r\n\r\nbody", false},
      {"nothing at all", "", false},
      {"invalid GBK in a header and the body",
       http_response("HTTP/1.1 200 \x81\xFF\x80", "Set-Cookie: \xFF=\x81\r\n", "\x81\xFF\x80\x81"),
       true},
      {"a bare LF after each line", "HTTP/1.1 200 OK\nSet-Cookie: a=1\nContent-Length: 2\n\nok",
       true},
  };
  std::string skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.wine_differs != nullptr && test::running_under_wine()) {
      skipped += std::string(c.name) + ": " + c.wine_differs + "\n";
      continue;
    }
    ScriptedServer server(ScriptedReply{c.reply});
    // with_jar is set so that cookie collection and merging also run on each hostile reply.
    RequestCall call{.url = server.url(), .with_jar = true};
    call.run();
    if (c.answered) {
      EXPECT_FALSE(call.response_headers.empty());
      EXPECT_FALSE(call.result.empty());
    } else {
      EXPECT_EQ(call.result, "");
      EXPECT_EQ(call.status, text::utf8_to_gbk("712 服务器未响应!"));
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// All 5000 cookies reach the jar in the order received, followed by the jar's old contents.
TEST_F(WebRequestLimits, ThousandsOfCookiesAreAllCollected) {
  std::string many_cookies;
  for (int i = 0; i < 5000; ++i) many_cookies += "Set-Cookie: c" + std::to_string(i) + "=v\r\n";
  ScriptedServer server(ScriptedReply{http_response("HTTP/1.1 200 OK", many_cookies, "ok")});
  RequestCall call{.url = server.url(), .with_jar = true, .jar = "old=1"};
  call.run();
  EXPECT_TRUE(call.jar.starts_with("c0=v; c1=v; "));
  EXPECT_TRUE(call.jar.ends_with("; c4999=v; old=1"));
}

}  // namespace
}  // namespace torvane::http
