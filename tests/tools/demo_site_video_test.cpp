// SPDX-License-Identifier: MIT
// The demo site's video answers: sized deterministic bytes, ranges and expiring addresses.
#include <gtest/gtest.h>

#include "tools/demo_courses.h"
#include "tools/demo_dwr_calls.h"
#include "tools/demo_pages.h"
#include "tools/demo_sign_in.h"
#include "tools/demo_site.h"
#include "tools/demo_video_bytes.h"

namespace torvane::tools {
namespace {

// Tests the demo site's video answers against the byte generator. Requests are built by hand and
// passed to DemoSite's respond, respond_raw or answer. Each reply body is compared with
// demo_video_bytes for the same seed, or with fake_video when no size is set. A fixture supplies
// the first lesson of the demo course and its video directory. A derived fixture sets a 60-second
// address lifetime and a clock that reads its own `now` field, so tests move time by assigning
// `now` before a request; lesson addresses come from a DWR lesson call whose body is scanned for a
// quoted field.
constexpr std::uint16_t kPort = 4321;
constexpr std::string_view kBase = "http://127.0.0.1:4321";

// The path is the target up to the first '?', or the whole target when there is none, since substr
// with npos takes everything; path is taken before target is moved from.
HttpRequest request(std::string method, std::string target, HeaderList headers = {}) {
  HttpRequest out;
  out.method = std::move(method);
  out.path = target.substr(0, target.find('?'));
  out.target = std::move(target);
  out.version = "HTTP/1.1";
  out.headers = std::move(headers);
  return out;
}

// A DWR POST to the lesson path asking getVideoLearnInfo for one lesson of one course; the literal
// ${scriptSessionId} placeholder and the fixed batch id are sent exactly as written.
HttpRequest lesson_call(std::int64_t lesson_id, std::string_view course_id) {
  HttpRequest out = request("POST", std::string(kLessonPath));
  out.body =
      "callCount=1&scriptSessionId=${scriptSessionId}190&httpSessionId=&c0-scriptName="
      "LessonLearnBean&c0-methodName=getVideoLearnInfo&c0-id=0&c0-param0=string:" +
      std::to_string(lesson_id) + "&c0-param1=string:" + std::string(course_id) +
      "&batchId=1234567890123";
  return out;
}

// Dereferences find's result and takes front twice with no checks, so the course must exist and
// have at least one chapter with at least one lesson.
DemoLesson first_lesson(std::string_view course_id) {
  return DemoCourse::find(course_id)->chapters().front().lessons.front();
}

// Returns the first extra header whose name matches exactly, case included; the view points into
// the response, which must outlive it.
std::optional<std::string_view> header(const HttpResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.extra_headers) {
    if (key == name) return std::string_view(value);
  }
  return std::nullopt;
}

// The target (path and query) of the address the lesson answer gives in `field`.
std::string address_target(const HttpResponse& lesson_answer, std::string_view field) {
  const std::string marker = std::string(field) + "=\"";
  const std::size_t start = lesson_answer.body.find(marker);
  if (start == std::string::npos) return "";
  const std::size_t from = start + marker.size();
  // Takes the text up to the next quote; with no closing quote, find gives npos, the subtraction
  // wraps, and substr takes the rest of the body.
  std::string address = lesson_answer.body.substr(from, lesson_answer.body.find('"', from) - from);
  for (std::size_t slash; (slash = address.find("\\/")) != std::string::npos;) {
    address.erase(slash, 1);
  }
  return address.rfind(kBase, 0) == 0 ? address.substr(kBase.size()) : "";
}

// Filling a range must equal the single-byte function at every position. The cases include an
// empty range, ranges starting at odd offsets and crossing multiples of eight, and an offset past
// 2^32, where a 32-bit position would wrap.
TEST(DemoVideoBytes, FillingAnyRangeGivesTheBytesOneByOne) {
  const std::uint64_t seed = demo_video_seed("1234567", 7096260000, "mp4-hd");
  const struct {
    std::uint64_t offset;
    std::size_t count;
  } cases[] = {
      {0, 0}, {0, 1}, {3, 5}, {7, 2}, {8, 8}, {13, 100}, {(std::uint64_t{1} << 32) + 5, 19}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.count));
    const std::string bytes = demo_video_bytes(seed, c.offset, c.count);
    ASSERT_EQ(bytes.size(), c.count);
    for (std::size_t i = 0; i < c.count; ++i) {
      // Each byte is read as unsigned before comparing with the single-byte function at its
      // absolute offset; the index is printed on failure.
      EXPECT_EQ(static_cast<unsigned char>(bytes[i]), demo_video_byte(seed, c.offset + i)) << i;
    }
  }
  // Every part of the address changes the bytes.
  const std::uint64_t others[] = {demo_video_seed("1234568", 7096260000, "mp4-hd"),
                                  demo_video_seed("1234567", 7096260001, "mp4-hd"),
                                  demo_video_seed("1234567", 7096260000, "mp4-sd")};
  // Only the first 16 bytes are compared, and each seed differs from the main one in a single
  // argument.
  for (const std::uint64_t other : others) {
    EXPECT_NE(demo_video_bytes(other, 0, 16), demo_video_bytes(seed, 0, 16));
  }
}

// lesson and lesson_dir are initialized in declaration order, so lesson must stay declared first
// because lesson_dir reads lesson.id; sized_site fixes the video size so bodies come from the byte
// generator.
class DemoSiteVideoTest : public ::testing::Test {
 protected:
  DemoSite sized_site(std::uint64_t size) {
    DemoSiteOptions options;
    options.video_size = size;
    return DemoSite(options, kPort);
  }

  const DemoLesson lesson = first_lesson(kDemoCourseId);
  const std::string lesson_dir =
      "/video/" + std::string(kDemoCourseId) + "/" + std::to_string(lesson.id) + "/";
};

// For each size the GET body must be the first `size` bytes generated for the course, lesson and
// kind name, and a raw HEAD must report the same Content-Length. The last size, two pieces plus
// three bytes, crosses kVideoPieceBytes boundaries.
TEST_F(DemoSiteVideoTest, SizedVideosAreTheDeterministicBytesOfTheirAddress) {
  const struct {
    std::uint64_t size;
    VideoKind kind;
    std::string_view type;
  } cases[] = {{1, VideoKind::flv_hd, "video/x-flv"},
               {1000, VideoKind::mp4_shd, "video/mp4"},
               {2 * kVideoPieceBytes + 3, VideoKind::mp4_sd, "video/mp4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const DemoSite site = sized_site(c.size);
    // The file name is the kind name, a dot and the kind's extension, placed under lesson_dir.
    const std::string file =
        std::string(video_kind_name(c.kind)) + "." + std::string(video_extension(c.kind));
    const HttpResponse video = site.respond(request("GET", lesson_dir + file));
    EXPECT_EQ(video.status, 200);
    EXPECT_EQ(video.content_type, c.type);
    EXPECT_EQ(header(video, "Accept-Ranges"), "bytes");
    EXPECT_EQ(video.body,
              demo_video_bytes(demo_video_seed(kDemoCourseId, lesson.id, video_kind_name(c.kind)),
                               0, static_cast<std::size_t>(c.size)));
    const std::string head = site.respond_raw("HEAD " + lesson_dir + file + " HTTP/1.1\r\n\r\n");
    EXPECT_NE(head.find("\r\nContent-Length: " + std::to_string(c.size) + "\r\n"),
              std::string::npos);
    // A HEAD answer stops at the blank line closing its headers, so its last four characters are
    // CRLF CRLF and no body follows.
    EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n");
  }
}

// With no video_size the site serves fake_video's few bytes, and the exact raw reply carries only
// type, length and Connection: close, with no Accept-Ranges.
TEST_F(DemoSiteVideoTest, TheFewBytesVideoIsAnsweredAsAlwaysWithoutARange) {
  const DemoSite site(DemoSiteOptions{}, kPort);
  const std::string body = fake_video(VideoKind::flv_hd, kDemoCourseId, lesson.id);
  EXPECT_EQ(site.respond_raw("GET " + lesson_dir + "flv-hd.flv HTTP/1.1\r\n\r\n"),
            "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

TEST_F(DemoSiteVideoTest, AnswersRangesWith206Or416) {
  constexpr std::uint64_t k5GiB = std::uint64_t{5} << 30;
  const std::string small = fake_video(VideoKind::mp4_hd, kDemoCourseId, lesson.id);
  const std::uint64_t n = small.size();
  const struct {
    std::optional<std::uint64_t> size;  // nothing: the few-bytes video
    std::string range;
    int status;
    std::string content_range;  // empty: none
    std::uint64_t first;
    std::uint64_t length;
  } cases[] = {
      {1000, "bytes=0-", 206, "bytes 0-999/1000", 0, 1000},
      {1000, "bytes=100-", 206, "bytes 100-999/1000", 100, 900},
      {1000, "bytes=100-199", 206, "bytes 100-199/1000", 100, 100},
      {1000, "bytes=-10", 206, "bytes 990-999/1000", 990, 10},
      {1000, "bytes=1000-", 416, "bytes */1000", 0, 0},
      {1000, "bytes=200-100", 200, "", 0, 1000},  // not a range: ignored
      {k5GiB, "bytes=4294967296-4294967299", 206, "bytes 4294967296-4294967299/5368709120",
       4294967296, 4},
      {k5GiB, "bytes=5368709120-", 416, "bytes */5368709120", 0, 0},
      {std::nullopt, "bytes=2-", 206, "bytes 2-" + std::to_string(n - 1) + "/" + std::to_string(n),
       2, n - 2},
      {std::nullopt, "bytes=" + std::to_string(n) + "-", 416, "bytes */" + std::to_string(n), 0, 0},
  };
  // Every case requests mp4-hd.mp4, so one seed serves all the sized cases.
  const std::uint64_t seed = demo_video_seed(kDemoCourseId, lesson.id, "mp4-hd");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.value_or(0)) + " " + c.range);
    DemoSiteOptions options;
    options.video_size = c.size;
    const DemoSite site(options, kPort);
    const HttpResponse video =
        site.respond(request("GET", lesson_dir + "mp4-hd.mp4", {{"Range", c.range}}));
    EXPECT_EQ(video.status, c.status);
    EXPECT_EQ(header(video, "Content-Range").value_or(""), c.content_range);
    // A 416 carries no part of the video, so its body is not checked.
    if (c.status == 416) continue;
    // Sized cases compare with generated bytes from `first`; the unsized ones compare with a slice
    // of fake_video.
    EXPECT_EQ(video.body, c.size
                              ? demo_video_bytes(seed, c.first, static_cast<std::size_t>(c.length))
                              : small.substr(c.first, c.length));
  }
}

// With false as answer's second argument the Range header is ignored: a 200 of the whole video,
// and the reported video span starts at 0 with length 1000.
TEST_F(DemoSiteVideoTest, IgnoringRangesAnswersTheWholeVideo) {
  const DemoSite site = sized_site(1000);
  const DemoAnswer answer =
      site.answer(request("GET", lesson_dir + "mp4-hd.mp4", {{"Range", "bytes=100-"}}), false);
  EXPECT_EQ(answer.response.status, 200);
  ASSERT_TRUE(answer.video);
  EXPECT_EQ(answer.video->first, 0u);
  EXPECT_EQ(answer.video->length, 1000u);
  // A server that knows no ranges says nothing about them.
  EXPECT_TRUE(answer.response.extra_headers.empty());
}

// The site is built in the constructor body, after `now` is initialized, and its clock lambda
// captures this and returns `now` on each call. Assigning `now` therefore moves the site's time,
// and the site must not outlive the fixture.
class ExpiringAddressTest : public DemoSiteVideoTest {
 protected:
  ExpiringAddressTest() {
    DemoSiteOptions options;
    options.address_ttl_seconds = 60;
    options.clock = [this] { return now; };
    site.emplace(options, kPort);
  }

  // The given headers replace any the call had; the result is the mp4HdUrl target, or an empty
  // string when the field is missing or not under kBase.
  std::string address_now(std::string_view course_id, std::int64_t lesson_id,
                          HeaderList headers = {}) {
    HttpRequest call = lesson_call(lesson_id, course_id);
    call.headers = std::move(headers);
    return address_target(site->respond(call), "mp4HdUrl");
  }

  std::int64_t now = 1'700'000'000;
  std::optional<DemoSite> site;
};

// The expiry is now plus the 60-second lifetime, 1700000000 + 60 = 1700000060, and the signature
// is the 16 characters after &sig=.
TEST_F(ExpiringAddressTest, AnAddressServesUntilItExpiresAndCannotBeAltered) {
  const std::string address = address_now(kDemoCourseId, lesson.id);
  const std::string path = lesson_dir + "mp4-hd.mp4";
  ASSERT_EQ(address.rfind(path + "?expires=1700000060&sig=", 0), 0u) << address;
  const std::string sig = address.substr(address.find("&sig=") + 5);
  ASSERT_EQ(sig.size(), 16u);
  std::string other_sig = sig;
  // Sets the first character to '1' if it was '0' and to '0' otherwise, so the signature differs
  // whatever it held.
  other_sig[0] = other_sig[0] == '0' ? '1' : '0';

  // The address serves at any time before its expiry and is refused from the expiry on. Changed
  // expiry, changed signature, a missing query or signature, and the same query on another file
  // are each refused.
  const struct {
    const char* name;
    std::string target;
    std::int64_t at;
    int status;
  } cases[] = {
      {"as given", address, now, 200},
      {"a second before it expires", address, now + 59, 200},
      {"when it expires", address, now + 60, 403},
      {"later", address, now + 3600, 403},
      {"expiry moved later", path + "?expires=1700009999&sig=" + sig, now + 60, 403},
      {"signature altered", path + "?expires=1700000060&sig=" + other_sig, now, 403},
      {"no query", path, now, 403},
      {"no signature", path + "?expires=1700000060", now, 403},
      {"another video's path", lesson_dir + "mp4-sd.mp4" + address.substr(path.size()), now, 403},
  };
  const std::int64_t start = now;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigned before each request so the clock lambda gives the site this case's time.
    now = c.at;
    EXPECT_EQ(site->respond(request("GET", c.target)).status, c.status);
  }

  // Asking the lesson again gives an address that serves once more.
  now = start + 3600;
  // An hour after the start the new address carries a later expiry, so it differs from the old one
  // and serves again.
  const std::string fresh = address_now(kDemoCourseId, lesson.id);
  EXPECT_NE(fresh, address);
  EXPECT_EQ(site->respond(request("GET", fresh)).status, 200);
}

// The lesson call carries the session cookie plus the token the outline call set, yet a signed
// address is refused without the session cookie and served with it.
TEST_F(ExpiringAddressTest, ThePaidCoursesVideosStillNeedTheSession) {
  const DemoLesson paid = first_lesson(kPaidCourseId);
  const std::string session =
      std::string(kSessionCookieName) + "=" + std::string(kSessionCookieValue);
  // The outline request is built in a lambda called on the spot, and the Set-Cookie of its answer
  // holds the token.
  const HttpResponse outline = site->respond([&] {
    HttpRequest call = request("POST", std::string(kOutlinePath));
    call.headers = {{"Cookie", session}};
    call.body =
        "callCount=1&c0-scriptName=PlanNewBean&c0-methodName=getPlanCourseDetail&c0-id=0&"
        "c0-param0=string:" +
        std::string(kPaidCourseId) + "&c0-param1=number:0&batchId=1";
    return call;
  }());
  const std::string token(header(outline, "Set-Cookie").value_or(""));
  const std::string address = address_now(
      kPaidCourseId, paid.id, {{"Cookie", session + "; " + token.substr(0, token.find(';'))}});
  ASSERT_NE(address.find("?expires="), std::string::npos);
  EXPECT_EQ(site->respond(request("GET", address)).status, 403);
  EXPECT_EQ(site->respond(request("GET", address, {{"Cookie", session}})).status, 200);
}

}  // namespace
}  // namespace torvane::tools
