// SPDX-License-Identifier: MIT
#include "download/transfer_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace torvane::download {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(ContentRangeTest, ParsesRangesAndRefusesWhatIsNotOne) {
  struct Case {
    const char* value;
    bool parses;
    std::optional<std::uint64_t> first{}, last{}, total{};
  };
  // 2^32 + 7, to show that values past 32 bits parse without loss.
  const std::uint64_t big = (std::uint64_t{1} << 32) + 7;
  const Case cases[] = {
      {"bytes 0-99/100", true, 0, 99, 100},
      {"bytes 100-199/*", true, 100, 199, std::nullopt},
      {"bytes */5000", true, std::nullopt, std::nullopt, 5000},
      {"BYTES 1-1/2", true, 1, 1, 2},
      {"  bytes 4294967303-4294967303/4294967304 ", true, big, big, big + 1},
      {"bytes 5-4/10", false},
      {"bytes 0-10/10", false},
      {"bytes */*", false},
      {"bytes 0-/10", false},
      {"bytes -5/10", false},
      {"items 0-1/2", false},
      {"bytes=0-1/2", false},
      {"bytes 0-1", false},
      {"bytes 0-99999999999999999999/100000000000000000000", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::optional<ContentRange> range = parse_content_range(c.value);
    ASSERT_EQ(range.has_value(), c.parses);
    // Refused cases leave their fields empty and are not checked further.
    if (!range) continue;
    EXPECT_EQ(range->first, c.first);
    EXPECT_EQ(range->last, c.last);
    EXPECT_EQ(range->total, c.total);
  }
}

TEST(StatusStepTest, EachStatusHasOneStep) {
  // Only 200 and 206 lead to a body, so 204 is final. 416 means the file is already whole. 403 and
  // 410 renew the address. 408, 429 and every 5xx up to 599 retry. Everything else is final, 302
  // and 0 included.
  const std::pair<int, StatusStep> cases[] = {
      {200, StatusStep::kBody},  {206, StatusStep::kBody},  {416, StatusStep::kSatisfied},
      {403, StatusStep::kRenew}, {410, StatusStep::kRenew}, {408, StatusStep::kRetry},
      {429, StatusStep::kRetry}, {500, StatusStep::kRetry}, {503, StatusStep::kRetry},
      {599, StatusStep::kRetry}, {404, StatusStep::kFinal}, {401, StatusStep::kFinal},
      {400, StatusStep::kFinal}, {302, StatusStep::kFinal}, {204, StatusStep::kFinal},
      {0, StatusStep::kFinal},
  };
  for (const auto& [status, step] : cases) {
    EXPECT_EQ(step_for_status(status), step) << status;
  }
}

TEST(RedirectTargetTest, ResolvesHttpLocationsAndRefusesOtherSchemes) {
  const char* current = "http://cdn.example:8080/videos/a/b.mp4?sig=1";
  // "//" takes the current scheme. A leading "/" keeps host and port. "c.mp4" replaces the last
  // path segment. "?sig=2" keeps the path and replaces the query. Leading and trailing spaces are
  // trimmed, http and https match in any case, and "http:" with no "//" is refused.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"http://other.example/x.mp4", "http://other.example/x.mp4"},
      {"HTTPS://other.example/x.mp4", "HTTPS://other.example/x.mp4"},
      {"//mirror.example/x.mp4", "http://mirror.example/x.mp4"},
      {"/root.mp4?t=2", "http://cdn.example:8080/root.mp4?t=2"},
      {"c.mp4", "http://cdn.example:8080/videos/a/c.mp4"},
      {"?sig=2", "http://cdn.example:8080/videos/a/b.mp4?sig=2"},
      {"  /spaced.mp4 ", "http://cdn.example:8080/spaced.mp4"},
      {"file:///etc/passwd", std::nullopt},
      {"FILE://C:/Windows/win.ini", std::nullopt},
      {"ftp://cdn.example/b.mp4", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"http:relative.mp4", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [location, target] : cases) {
    EXPECT_EQ(redirect_target(current, location), target) << location;
  }
  EXPECT_EQ(redirect_target("https://a.example/x", "http://b.example/y"), std::nullopt)
      << "https is never left for http";
  // A current address without a path still gets a "/" before a relative name.
  EXPECT_EQ(redirect_target("http://a.example", "y.mp4"), "http://a.example/y.mp4");
}

TEST(RetryAfterTest, SecondsAndDatesBecomeAWait) {
  // 1994-11-06 08:49:37 UTC.
  const std::chrono::system_clock::time_point now{seconds(784111777)};
  struct Case {
    const char* value;
    std::optional<seconds> wait;
  };
  // "08:50:37" is 60 s after now and the asctime form at 09:49:37 is 3600 s after it. A time
  // already past gives 0. A number too big to hold is capped at 2^40 seconds, while a sign, a
  // fraction, text or a date with no time is refused.
  const Case cases[] = {
      {"120", seconds(120)},
      {" 0 ", seconds(0)},
      {"Sun, 06 Nov 1994 08:50:37 GMT", seconds(60)},
      {"Sunday, 06-Nov-94 08:49:47 GMT", seconds(10)},
      {"Sun Nov  6 09:49:37 1994", seconds(3600)},
      {"Mon, 07 Nov 1994 08:49:37 GMT", seconds(86400)},
      {"Sat, 29 Feb 2020 00:00:00 GMT", seconds(1582934400 - 784111777)},
      {"Sun, 06 Nov 1994 08:00:00 GMT", seconds(0)},  // already past
      {"99999999999999999999999", seconds(std::int64_t{1} << 40)},
      {"soon", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"", std::nullopt},
      {"Sun, 06 Nov 1994 GMT", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_retry_after(c.value, now), c.wait) << c.value;
  }
}

TEST(RetryWaitTest, DoublesUpToTheCapAndTakesTheServersWait) {
  struct Case {
    int retry;
    std::optional<seconds> asked;
    milliseconds wait;
  };
  // With a 500 ms base the wait doubles per retry: 500, 1000, 2000. Retry 8 would be 64000 ms and
  // is capped at 10000. A server's wait replaces the doubling but is still capped, so 3600 s gives
  // 10000 ms, and an asked 0 means no wait.
  const Case cases[] = {
      {1, std::nullopt, milliseconds(500)},      {2, std::nullopt, milliseconds(1000)},
      {3, std::nullopt, milliseconds(2000)},     {8, std::nullopt, milliseconds(10000)},
      {1000, std::nullopt, milliseconds(10000)}, {1, seconds(3), milliseconds(3000)},
      {5, seconds(0), milliseconds(0)},          {1, seconds(3600), milliseconds(10000)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(retry_wait(c.retry, milliseconds(500), milliseconds(10000), c.asked), c.wait)
        << "retry " << c.retry;
  }
}

}  // namespace
}  // namespace torvane::download
