// SPDX-License-Identifier: MIT
// Which of the browser's cookies a run reads, and how they join those of a cookies.txt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/browser_cookies.h"
#include "cli/cli_options.h"
#include "course/cookie_domains.h"

namespace torvane::cli {
namespace {

// Each case shows the rule on its inputs. A leading "www", letter case and the port are dropped,
// and a subdomain reduces to "example.com". An outline on the same domain adds nothing, while
// another domain is appended. An IP is kept as it is, IPv6 loses its brackets, and empty input
// gives no domains.
TEST(BrowserCookies, TheDomainsComeFromThePlatformAndOutlineHosts) {
  const struct {
    const char* platform_host;
    const char* outline_url;
    std::vector<std::string> domains;
  } cases[] = {
      {"www.Example.com", "", {"example.com"}},
      {"study.example.com:8080", "http://api.example.com/x.dwr", {"example.com"}},
      {"study.example.com", "https://outline.other.cn/x", {"example.com", "other.cn"}},
      {"127.0.0.1:18080", "", {"127.0.0.1"}},
      {"[::1]:8080", "http://[::1]:8080/x", {"::1"}},
      {"", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.platform_host);
    EXPECT_EQ(course::platform_cookie_domains(c.platform_host, c.outline_url), c.domains);
  }
}

TEST(BrowserCookies, TheFilesCookieWinsOverTheBrowsersOfTheSameDomainPathAndName) {
  using http::StoredCookie;
  // Builds a `StoredCookie` field by field, with both flags false and the number zero.
  const auto cookie = [](std::string domain, std::string path, std::string name,
                         std::string value) {
    return StoredCookie{std::move(domain), false,           std::move(path), false, 0,
                        std::move(name),   std::move(value)};
  };
  // The first list holds the file's cookies and the second the browser's.
  const std::vector<StoredCookie> merged = merge_cookie_sources(
      {cookie("a.com", "/", "sid", "file")},
      {cookie("a.com", "/", "sid", "browser"), cookie("a.com", "/x", "sid", "other path"),
       cookie("b.a.com", "/", "sid", "other domain"), cookie("a.com", "/", "id", "other name")});
  // Only the browser cookie matching domain, path and name exactly is replaced; the file's cookie
  // comes first, then the browser's others in their order.
  EXPECT_EQ(merged, (std::vector<StoredCookie>{cookie("a.com", "/", "sid", "file"),
                                               cookie("a.com", "/x", "sid", "other path"),
                                               cookie("b.a.com", "/", "sid", "other domain"),
                                               cookie("a.com", "/", "id", "other name")}));
}

TEST(BrowserCookies, TheOptionNamesFirefoxAndMaybeAProfile) {
  const struct {
    const char* value;
    // An empty profile means Firefox with no profile named.
    std::optional<std::string> profile;  // nothing: a usage error
  } cases[] = {
      {"firefox", ""},
      {"Firefox:work", "work"},
      {"firefox:C:\\Users\\me\\profile", "C:\\Users\\me\\profile"},
      {"firefox:", ""},
      {"chrome", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // "x/1234567" is the course argument, so only the browser option decides whether parsing
    // succeeds.
    const ParsedOptions parsed =
        parse_options({"--cookies-from-browser", c.value, "x/1234567"}, course::BuildSettings{});
    if (!c.profile) {
      EXPECT_FALSE(parsed.options);
      continue;
    }
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->firefox_profile, c.profile);
  }
  // Without the option, no Firefox profile is set at all.
  const ParsedOptions without = parse_options({"x/1234567"}, course::BuildSettings{});
  ASSERT_TRUE(without.options);
  EXPECT_FALSE(without.options->firefox_profile);
}

}  // namespace
}  // namespace torvane::cli
