// SPDX-License-Identifier: MIT
// What the options of a run put on the wire, seen by a recording server in front of the demo
// site: cookies, proxy, retries, parallel lesson requests, and the defaults unchanged.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/listed_outline.h"
#include "course/course_outline.h"
#include "course/dwr_call.h"
#include "course/fetch_lesson_videos.h"
#include "course/fetch_options.h"
#include "course/lesson_columns.h"
#include "http/outcome_kinds.h"
#include "http/web_request.h"
#include "tests/course/fake_view.h"
#include "tests/support/scripted_server.h"
#include "tests/support/wine_probe.h"
#include "tools/demo_courses.h"
#include "tools/demo_dwr_calls.h"
#include "tools/demo_sign_in.h"
#include "tools/demo_site.h"

namespace torvane::course {
namespace {

using torvane::testing::ScriptedReply;
using torvane::testing::ScriptedServer;

// The value of the first header line `name` in a raw request, or nothing.
std::optional<std::string> header_of(const std::string& raw, std::string_view name) {
  // The leading "\r\n" skips the request line and matches only a whole header name at the start of
  // a line; a match past the blank line that ends the head lies in the body and counts as absent.
  const std::string wanted = "\r\n" + std::string(name) + ": ";
  const std::size_t at = raw.find(wanted);
  if (at == std::string::npos || at > raw.find("\r\n\r\n")) return std::nullopt;
  const std::size_t start = at + wanted.size();
  // The value runs up to its line's CRLF: "\r\nCookie: a=b\r\n" gives "a=b".
  return raw.substr(start, raw.find("\r\n", start) - start);
}

std::string request_line(const std::string& raw) { return raw.substr(0, raw.find("\r\n")); }

// Lesson calls are told from outline calls by the lesson path anywhere in the raw text.
bool is_lesson_call(const std::string& raw) {
  return raw.find(tools::kLessonPath) != std::string::npos;
}

// The demo site behind a loopback server that records every raw request. `reply_override`
// may answer a request itself instead of the site.
class RecordingPlatform {
 public:
  using Override = std::function<std::optional<ScriptedReply>(const std::string&, std::size_t)>;

  // server_ is declared last, so override_, mutex_ and site_ exist before it starts; site_ is
  // emplaced afterwards because the site needs the server's port, and under the lock that answer
  // also takes before reading site_.
  explicit RecordingPlatform(Override reply_override = {})
      : override_(std::move(reply_override)),
        server_([this](const std::string& raw, std::size_t index) { return answer(raw, index); }) {
    std::lock_guard lock(mutex_);
    site_.emplace(tools::DemoSiteOptions{}, server_.port());
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(server_.port()); }
  // The host name can differ from the loopback address the server listens on, such as "localhost",
  // to test which cookies a request gets.
  std::string outline_url(std::string_view host_name = "127.0.0.1") const {
    return "http://" + std::string(host_name) + ":" + std::to_string(server_.port()) +
           std::string(tools::kOutlinePath);
  }
  std::vector<std::string> requests() const { return server_.requests(); }

 private:
  // The override runs first and outside the lock; returning nothing falls through to the demo
  // site, whose answers are made one at a time under mutex_.
  ScriptedReply answer(const std::string& raw, std::size_t index) {
    if (override_) {
      if (std::optional<ScriptedReply> reply = override_(raw, index)) return *reply;
    }
    std::lock_guard lock(mutex_);
    return ScriptedReply{site_->respond_raw(raw)};
  }

  Override override_;
  std::mutex mutex_;
  std::optional<tools::DemoSite> site_;
  ScriptedServer server_;
};

class FetchOptionsTest : public ::testing::Test {
 protected:
  // An empty outline_url means the platform's own outline address; the platform host goes with it
  // for the lesson calls.
  OutlineOutcome resolve(RecordingPlatform& platform, std::string_view course_id,
                         const FetchOptions& options, std::string outline_url = {}) {
    const OutlineRequest request{
        Text(course_id), outline_url.empty() ? platform.outline_url() : std::move(outline_url),
        platform.host()};
    return app::show_course_outline(view_, view_, request, {}, options);
  }

  // Whether every row has all of the addresses the demo course gives it.
  bool all_rows_resolved() {
    const auto rows = view_.rows();
    // No rows counts as unresolved, so an outline that listed nothing fails the check.
    if (rows.empty()) return false;
    for (const auto& row : rows) {
      for (const course::Quality quality : course::kAllQualities) {
        if (row.cells[course::address_column(quality)].empty()) return false;
      }
    }
    return true;
  }

  testing::FakeView view_;
};

TEST_F(FetchOptionsTest, DefaultsPutTheSameBytesOnTheWireAsThePlainRequests) {
  RecordingPlatform through_options;
  (void)resolve(through_options, tools::kDemoCourseId, FetchOptions{});
  const std::vector<std::string> sent = through_options.requests();
  const auto course = tools::DemoCourse::find(tools::kDemoCourseId);
  ASSERT_TRUE(course);
  // One outline request plus one for each lesson of the demo course.
  ASSERT_EQ(sent.size(), 1u + static_cast<std::size_t>(course->lesson_count()));

  // The same calls made directly, as the outline and lesson requests were made before.
  RecordingPlatform plain;
  (void)http::web_request(plain.outline_url(), http::kPost,
                          build_outline_body(tools::kDemoCourseId), nullptr, nullptr, {}, nullptr,
                          false, {}, {}, {}, {}, {}, 0, nullptr, nullptr);
  // Each lesson call goes through web_request with its defaults and no options, so equal bytes
  // show that default FetchOptions add nothing to a request.
  for (const auto& chapter : course->chapters()) {
    for (const auto& lesson : chapter.lessons) {
      (void)http::web_request(lesson_video_address(plain.host()), http::kPost,
                              build_lesson_body(std::to_string(lesson.id), tools::kDemoCourseId));
    }
  }
  // Both servers run on their own port; the Host lines differ by that alone.
  std::vector<std::string> expected = plain.requests();
  ASSERT_EQ(expected.size(), sent.size());
  for (std::string& raw : expected) {
    const std::size_t at = raw.find(plain.host());
    if (at != std::string::npos) raw.replace(at, plain.host().size(), through_options.host());
  }
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i], expected[i]);
    // With no cookie store in the options, no request carries a Cookie header.
    EXPECT_FALSE(header_of(sent[i], "Cookie"));
    EXPECT_TRUE(request_line(sent[i]).starts_with("POST /dwr/call/plaincall/"));
  }
  EXPECT_TRUE(all_rows_resolved());
}

TEST_F(FetchOptionsTest, CookiesGoOnlyWhereTheyMatchAndTheJarFollowsTheAnswers) {
  RecordingPlatform platform;
  const auto session = [](std::string domain, std::string path = "/", bool secure = false) {
    http::StoredCookie cookie;
    cookie.domain = std::move(domain);
    cookie.path = std::move(path);
    cookie.secure = secure;
    cookie.name = std::string(tools::kSessionCookieName);
    cookie.value = std::string(tools::kSessionCookieValue);
    return cookie;
  };
  http::StoredCookie other = session("other.example");
  other.name = "other";
  http::StoredCookie secure_only = session("127.0.0.1", "/", true);
  secure_only.name = "secure_only";
  http::StoredCookie elsewhere = session("127.0.0.1", "/account");
  elsewhere.name = "elsewhere";
  http::CookieStore store({session("127.0.0.1"), other, secure_only, elsewhere});
  FetchOptions options;
  options.cookies = &store;

  (void)resolve(platform, tools::kPaidCourseId, options);
  const std::vector<std::string> sent = platform.requests();
  ASSERT_GE(sent.size(), 2u);
  const std::string session_item =
      std::string(tools::kSessionCookieName) + "=" + std::string(tools::kSessionCookieValue);
  // The outline request carries the session alone; the outline answer sets the lesson token,
  // and every lesson request sends both.
  EXPECT_EQ(header_of(sent[0], "Cookie"), session_item);
  for (std::size_t i = 1; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    const std::optional<std::string> cookie = header_of(sent[i], "Cookie");
    ASSERT_TRUE(cookie);
    // starts_with leaves room for further cookies after the lesson token, whose value begins with
    // "t".
    EXPECT_TRUE(cookie->starts_with(session_item + "; " +
                                    std::string(tools::kLessonTokenCookieName) + "=t"))
        << *cookie;
  }
  EXPECT_TRUE(all_rows_resolved());
}

TEST_F(FetchOptionsTest, CookiesOfOneHostAreNotSentToAnother) {
  RecordingPlatform platform;
  http::StoredCookie cookie;
  cookie.domain = "127.0.0.1";
  cookie.name = "who";
  cookie.value = "me";
  http::CookieStore store({cookie});
  FetchOptions options;
  options.cookies = &store;

  // The outline goes to the same server under the name "localhost".
  (void)resolve(platform, tools::kDemoCourseId, options, platform.outline_url("localhost"));
  const std::vector<std::string> sent = platform.requests();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_FALSE(header_of(sent[0], "Cookie"));
  EXPECT_EQ(header_of(sent[1], "Cookie"), "who=me");
}

TEST_F(FetchOptionsTest, WithoutTheSessionThePaidCourseGivesNoAddresses) {
  RecordingPlatform platform;
  http::CookieStore store;
  FetchOptions options;
  options.cookies = &store;
  // The store is empty but present; the paid course still lists its lessons, yet without the
  // session no lesson gets an address.
  const OutlineOutcome outcome = resolve(platform, tools::kPaidCourseId, options);
  EXPECT_GT(outcome.lessons, 0);
  for (const auto& row : view_.rows())
    EXPECT_TRUE(row.cells[course::address_column(course::Quality::kMp4Shd)].empty());
}

TEST_F(FetchOptionsTest, RetriesARequestThatFailedUntilTheServerAnswers) {
  struct Case {
    const char* failure;
    ScriptedReply reply;
    int retries;
    std::size_t lesson_requests;
    bool resolved;
  };
  const ScriptedReply unavailable{"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n"};
  const ScriptedReply closed{""};  // the connection ends without an answer
  const ScriptedReply not_found{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"};
  // With two failures on lesson 1: 3 retries give 2 failed requests and 1 answered; 1 retry stops
  // after 2 failed requests; 0 retries after 1; a closed connection is retried like a 503, while a
  // 404 ends at once despite 3 retries.
  const Case cases[] = {
      {"503", unavailable, 3, 3, true},         {"503", unavailable, 1, 2, false},
      {"503", unavailable, 0, 1, false},        {"no answer", closed, 2, 3, true},
      {"404 is final", not_found, 3, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.failure) + ", retries " + std::to_string(c.retries));
    // Every lesson request fails twice before the site answers it.
    std::atomic<int> lesson_calls{0};
    RecordingPlatform platform([&](const std::string& raw, std::size_t) {
      // The counter is shared by all lesson calls, so only the first two lesson requests of the
      // whole run fail.
      if (is_lesson_call(raw) && lesson_calls++ < 2) return std::optional<ScriptedReply>(c.reply);
      return std::optional<ScriptedReply>();
    });
    testing::FakeView view;
    FetchOptions options;
    options.retries = c.retries;
    options.retry_delay = std::chrono::milliseconds(1);
    // A course of one lesson is enough; the awkward-names course has ten, so take the first.
    const OutlineRequest request{Text(tools::kMissingFieldsCourseId), platform.outline_url(),
                                 platform.host()};
    (void)app::show_course_outline(view, view, request, {}, options);
    std::size_t lesson_requests = 0;
    for (const std::string& raw : platform.requests()) lesson_requests += is_lesson_call(raw);
    const auto rows = view.rows();
    ASSERT_FALSE(rows.empty());
    // Lesson 1 took the failures; the other lessons were each asked once.
    EXPECT_EQ(lesson_requests - (rows.size() - 1), c.lesson_requests);
    EXPECT_EQ(!rows[0].cells[course::address_column(course::Quality::kMp4Shd)].empty(), c.resolved);
  }
}

TEST_F(FetchOptionsTest, TheTimeOutCutsASilentServerShort) {
  // The first lesson's answer comes only after three seconds.
  std::atomic<int> lesson_calls{0};
  // The first lesson request waits 3 seconds before the connection ends without an answer, longer
  // than the 1-second timeout set below.
  RecordingPlatform platform([&](const std::string& raw, std::size_t) {
    if (is_lesson_call(raw) && lesson_calls++ == 0) {
      return std::optional<ScriptedReply>(ScriptedReply{"", std::chrono::milliseconds(3000)});
    }
    return std::optional<ScriptedReply>();
  });
  FetchOptions options;
  options.timeout_seconds = 1;
  RequestStatus status;
  const VideoAddresses found =
      fetch_lesson_videos("1", tools::kMissingFieldsCourseId, platform.host(), &status, options);
  EXPECT_TRUE(found.mp4_shd.empty());
  // A time-out must count as worth retrying, and its status text must be the usual message for
  // that failure.
  EXPECT_TRUE(http::worth_retrying(http::outcome_kind(status.outcome))) << status.text;
  EXPECT_EQ(status.text, http::failure_message(status.outcome.failure));
}

TEST_F(FetchOptionsTest, LessonsStopWhenTheFirstCannotReachTheHost) {
  struct Case {
    const char* what;
    bool host_answers;  // with 503 to every lesson request; else nothing listens
    int stop_after;
    std::size_t lessons_asked;
    bool unreachable;
  };
  // The awkward-names course has ten lessons.
  const Case cases[] = {
      {"refused, the window's way", false, 0, 10, false},
      {"refused", false, 3, 3, true},
      {"refused, more to try than lessons", false, 20, 10, true},
      {"answered with an error", true, 3, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingPlatform platform([](const std::string& raw, std::size_t) {
      if (!is_lesson_call(raw)) return std::optional<ScriptedReply>();
      return std::optional<ScriptedReply>(
          ScriptedReply{"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n"});
    });
    testing::FakeView view;
    FetchOptions options;
    options.stop_after_unreachable = c.stop_after;
    const OutlineRequest request{Text(tools::kAwkwardNamesCourseId), platform.outline_url(),
                                 c.host_answers ? platform.host() : "127.0.0.1:1"};
    const OutlineOutcome outcome = app::show_course_outline(view, view, request, {}, options);
    // The outline always comes from the platform, so all ten rows are listed even when the lesson
    // host cannot be reached.
    EXPECT_EQ(view.rows().size(), 10u);
    EXPECT_EQ(outcome.lesson_status_texts.size(), c.lessons_asked);
    EXPECT_EQ(outcome.host_unreachable, c.unreachable);
  }
}

TEST_F(FetchOptionsTest, ParallelLessonRequestsKeepTheLessonOrder) {
  RecordingPlatform platform;
  (void)resolve(platform, tools::kAwkwardNamesCourseId, FetchOptions{});
  const auto expected = view_.rows();

  for (const int jobs : {2, 4, 16}) {
    SCOPED_TRACE(jobs);
    testing::FakeView view;
    FetchOptions options;
    options.jobs = jobs;
    std::vector<int> done;
    app::OutlineRun run;
    // lesson_done gets a 1-based lesson number and the total; the run must report 1 to N in order
    // whatever the number of jobs.
    run.lesson_done = [&](int k, int total) {
      done.push_back(k);
      EXPECT_EQ(total, static_cast<int>(expected.size()));
    };
    const OutlineRequest request{Text(tools::kAwkwardNamesCourseId), platform.outline_url(),
                                 platform.host()};
    (void)app::show_course_outline(view, view, request, run, options);
    const auto rows = view.rows();
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].cells, expected[i].cells);
    std::vector<int> in_order(expected.size());
    for (std::size_t i = 0; i < in_order.size(); ++i) in_order[i] = static_cast<int>(i) + 1;
    EXPECT_EQ(done, in_order);
  }
}

// A forward proxy on loopback: it records each request as the client sent it and answers it
// from a demo site standing for the server named in the absolute target.
class LoopbackProxy {
 public:
  // The site is built with the upstream port so its answers name that port; server_ is declared
  // after site_, so the site exists before any request is forwarded.
  explicit LoopbackProxy(std::uint16_t upstream_port)
      : site_(tools::DemoSiteOptions{}, upstream_port),
        server_([this](const std::string& raw, std::size_t) { return forward(raw); }) {}

  std::string address() const { return "127.0.0.1:" + std::to_string(server_.port()); }
  std::vector<std::string> requests() const { return server_.requests(); }

 private:
  ScriptedReply forward(std::string raw) {
    // "POST http://host:port/path HTTP/1.1" becomes "POST /path HTTP/1.1" for the origin.
    const std::size_t target = raw.find(' ') + 1;
    const std::size_t path = raw.find('/', raw.find("://", target) + 3);
    raw.erase(target, path - target);
    return ScriptedReply{site_.respond_raw(raw)};
  }

  tools::DemoSite site_;
  ScriptedServer server_;
};

TEST_F(FetchOptionsTest, RequestsGoThroughTheProxyUnlessTheHostIsExempt) {
  if (test::running_under_wine()) {
    GTEST_SKIP() << "Wine's WinHTTP cannot open a session with an \"http=host:port\" proxy";
  }
  // Nothing listens on port 1: only a request through the proxy can be answered.
  const std::string origin = "127.0.0.1:1";
  const OutlineRequest request{Text(tools::kDemoCourseId),
                               "http://" + origin + std::string(tools::kOutlinePath), origin};
  {
    LoopbackProxy proxy(1);
    FetchOptions options;
    // The credentials before "@" must reach the proxy as a Basic Proxy-Authorization header on
    // every request.
    options.proxy.http = "user:secret@" + proxy.address();
    (void)app::show_course_outline(view_, view_, request, {}, options);
    EXPECT_TRUE(all_rows_resolved());
    const std::vector<std::string> sent = proxy.requests();
    ASSERT_GE(sent.size(), 2u);
    for (const std::string& raw : sent) {
      // Through a forward proxy the request line carries the absolute URL, origin included.
      EXPECT_TRUE(request_line(raw).starts_with("POST http://" + origin + "/dwr/call/plaincall/"))
          << request_line(raw);
      EXPECT_EQ(header_of(raw, "Proxy-Authorization"), "Basic dXNlcjpzZWNyZXQ=");
    }
  }
  {
    LoopbackProxy proxy(1);
    testing::FakeView view;
    FetchOptions options;
    options.proxy.http = proxy.address();
    // The origin is exempt, so requests go straight to port 1 and fail: no rows are listed and the
    // proxy records nothing.
    options.proxy.no_proxy = "127.0.0.1";
    (void)app::show_course_outline(view, view, request, {}, options);
    EXPECT_TRUE(view.rows().empty());
    EXPECT_TRUE(proxy.requests().empty());
  }
}

TEST_F(FetchOptionsTest, ProxySettingsChooseByScheme) {
  // The fields are the http proxy, the https proxy and a comma-separated exemption list, spaces
  // allowed after the commas.
  ProxySettings proxy{"p:1", "s:2", "skip.example, .inner.example,10.0.0.1"};
  const struct {
    const char* url;
    const char* proxy;
  } cases[] = {
      {"http://a.example/x", "p:1"},     {"https://a.example/x", "s:2"},
      {"http://skip.example/", ""},      {"http://a.skip.example/", ""},
      {"http://noskip.example/", "p:1"}, {"http://x.inner.example:8080/", ""},
      {"http://inner.example/", ""},     {"http://10.0.0.1:80/", ""},
      {"HTTP://SKIP.EXAMPLE/", ""},      {"ftp://a.example/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(proxy.for_url(c.url), c.proxy);
  }
  // A no_proxy of "*" exempts every host.
  EXPECT_EQ((ProxySettings{"p:1", "", "*"}).for_url("http://a.example/"), "");
}

}  // namespace
}  // namespace torvane::course
