// SPDX-License-Identifier: MIT
#include "http/curl/url_parts.h"

#include <gtest/gtest.h>

namespace torvane::http {
namespace {

// Failing rows fill the other fields with zeros and empty strings, which are never checked.
struct UrlCase {
  std::u16string url;
  bool ok;
  int scheme;
  std::u16string host;
  std::uint16_t port;
  std::u16string path;
  std::u16string extra;
};

// The scheme matches in any case, and the default port follows it. User info before '@' is
// dropped, and an IPv6 host keeps its brackets. The path stops at '?', and extra holds query and
// fragment together. A missing or non-http scheme fails, as do an empty host and ports of 0, above
// 65535 or holding non-digits.
TEST(CrackHttpUrl, SplitsTheParts) {
  const UrlCase cases[] = {
      {u"http://example.com/a/b?x=1#f", true, kSchemeHttp, u"example.com", 80, u"/a/b", u"?x=1#f"},
      {u"https://example.com", true, kSchemeHttps, u"example.com", 443, u"", u""},
      {u"HTTP://h:8080/p", true, kSchemeHttp, u"h", 8080, u"/p", u""},
      {u"http://h?q=1", true, kSchemeHttp, u"h", 80, u"", u"?q=1"},
      {u"http://user:pw@h:81/", true, kSchemeHttp, u"h", 81, u"/", u""},
      {u"http://[::1]:8080/x", true, kSchemeHttp, u"[::1]", 8080, u"/x", u""},
      {u"http://\u4E2D\u6587.cn/\u8DEF", true, kSchemeHttp, u"\u4E2D\u6587.cn", 80, u"/\u8DEF",
       u""},
      {u"", false, 0, u"", 0, u"", u""},
      {u"example.com/a", false, 0, u"", 0, u"", u""},
      {u"ftp://example.com/", false, 0, u"", 0, u"", u""},
      {u"http://", false, 0, u"", 0, u"", u""},
      {u"http://:80/", false, 0, u"", 0, u"", u""},
      {u"http://h:0/", false, 0, u"", 0, u"", u""},
      {u"http://h:65536/", false, 0, u"", 0, u"", u""},
      {u"http://h:8x/", false, 0, u"", 0, u"", u""},
  };
  for (const UrlCase& c : cases) {
    // Each UTF-16 unit is narrowed to a char only for the trace, so non-ASCII addresses print
    // inexactly.
    SCOPED_TRACE(testing::PrintToString(std::string(c.url.begin(), c.url.end())));
    const auto parts = crack_http_url(c.url);
    ASSERT_EQ(parts.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(parts->scheme, c.scheme);
    EXPECT_TRUE(parts->host == c.host);
    EXPECT_EQ(parts->port, c.port);
    EXPECT_TRUE(parts->path == c.path);
    EXPECT_TRUE(parts->extra == c.extra);
  }
}

}  // namespace
}  // namespace torvane::http
