// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "http/cookies_txt.h"

namespace torvane::http {
namespace {

// The arguments follow the cookies.txt column order: domain, subdomains flag, path, secure,
// expiry, name, value.
StoredCookie cookie(std::string domain, bool subdomains, std::string path, bool secure,
                    std::int64_t expires, std::string name, std::string value) {
  return StoredCookie{std::move(domain), subdomains,      std::move(path), secure,
                      expires,           std::move(name), std::move(value)};
}

TEST(CookiesTxtTest, ReadsTheLinesBrowsersExport) {
  // Reading strips a leading dot and a "#HttpOnly_" prefix from the domain and lowercases it. It
  // skips a BOM, CR before LF, blank or space-only lines, and "#" comments. A missing seventh
  // field means an empty value. Fractional expiry is cut to whole seconds, except that below one
  // second it becomes 1, so 0.5 never turns into 0, which means a session cookie. UTF-8 names and
  // values become GBK.
  const struct {
    const char* name;
    std::string content;
    std::vector<StoredCookie> cookies;
  } cases[] = {
      {"plain line",
       ".example.org\tTRUE\t/\tFALSE\t0\tsid\tabc\n",
       {cookie("example.org", true, "/", false, 0, "sid", "abc")}},
      {"HttpOnly prefix marks a cookie",
       "#HttpOnly_Example.ORG\tFALSE\t/a\tTRUE\t1900000000\tk\tv",
       {cookie("example.org", false, "/a", true, 1900000000, "k", "v")}},
      {"comments, blank lines, CR LF and a BOM",
       "\xEF\xBB\xBF# Netscape HTTP Cookie File\r\n\r\n  \r\nh\tFALSE\t/\tFALSE\t0\ta\t1\r\n"
       "# h\tFALSE\t/\tFALSE\t0\tb\t2\r\n",
       {cookie("h", false, "/", false, 0, "a", "1")}},
      {"empty value", "h\tFALSE\t/\tFALSE\t0\ta\t\n", {cookie("h", false, "/", false, 0, "a", "")}},
      // Exporters that trim the line drop the TAB before an empty value.
      {"empty value without its TAB",
       "h\tFALSE\t/\tFALSE\t0\ta\r\nh\tFALSE\t/\tFALSE\t0\tb\t2\n",
       {cookie("h", false, "/", false, 0, "a", ""), cookie("h", false, "/", false, 0, "b", "2")}},
      // Browsers keep expiry times in fractions of a second, and some exports show them.
      {"fractional expiry is cut to whole seconds",
       "h\tFALSE\t/\tFALSE\t1900000000.734521\ta\t1\n",
       {cookie("h", false, "/", false, 1900000000, "a", "1")}},
      // Under a second after 1970 is long past, not a session cookie (0).
      {"fraction of the first second",
       "h\tFALSE\t/\tFALSE\t0.5\ta\t1\n",
       {cookie("h", false, "/", false, 1, "a", "1")}},
      {"UTF-8 value becomes GBK",
       "h\tFALSE\t/\tFALSE\t0\tn\t\xE4\xB8\xAD\n",
       {cookie("h", false, "/", false, 0, "n", "\xD6\xD0")}},
      {"expired cookies are read too; matching drops them",
       "h\tFALSE\t/\tFALSE\t1\ta\t1\n",
       {cookie("h", false, "/", false, 1, "a", "1")}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CookiesTxt read = read_cookies_txt(c.content);
    EXPECT_EQ(read.error_line, 0) << read.error;
    EXPECT_EQ(read.cookies, c.cookies);
  }
}

TEST(CookiesTxtTest, AMalformedLineIsNamedAndNothingIsKept) {
  // error_line counts from 1, including comment lines, so the bad line after "# c" is 2. Each
  // error_holds is text the message must contain.
  const struct {
    std::string content;
    int line;
    const char* error_holds;
  } cases[] = {
      {"h\tFALSE\t/\tFALSE\t0\n", 1, "found 5"},
      {"# c\nh\tFALSE\t/\tFALSE\t0\ta\t1\tx\n", 2, "found 8"},
      {"h FALSE / FALSE 0 a 1\n", 1, "found 1"},
      {"h\tyes\t/\tFALSE\t0\ta\t1\n", 1, "TRUE or FALSE"},
      {"h\tFALSE\t/\tmaybe\t0\ta\t1\n", 1, "TRUE or FALSE"},
      {"h\tFALSE\tpath\tFALSE\t0\ta\t1\n", 1, "path"},
      {"h\tFALSE\t/\tFALSE\tsoon\ta\t1\n", 1, "expiry"},
      {"h\tFALSE\t/\tFALSE\t-5\ta\t1\n", 1, "expiry"},
      {"h\tFALSE\t/\tFALSE\t-0.5\ta\t1\n", 1, "expiry"},
      {"h\tFALSE\t/\tFALSE\t.5\ta\t1\n", 1, "expiry"},
      {"h\tFALSE\t/\tFALSE\t1.5.5\ta\t1\n", 1, "expiry"},
      {"h\tFALSE\t/\tFALSE\t1.x\ta\t1\n", 1, "expiry"},
      {"h\tFALSE\t/\tFALSE\t12.\ta\t1\n", 1, "expiry"},
      {"h\tFALSE\t/\tFALSE\t1e9\ta\t1\n", 1, "expiry"},
      {"h\tFALSE\t/\tFALSE\t99999999999999999999\ta\t1\n", 1, "expiry"},
      {"\tFALSE\t/\tFALSE\t0\ta\t1\n", 1, "domain"},
      {"h\tFALSE\t/\tFALSE\t0\t\t1\n", 1, "no name"},
      {"h\tFALSE\t/\tFALSE\t0\ta\tx;y\n", 1, "';'"},
      {"ok\tFALSE\t/\tFALSE\t0\ta\t1\nh\tFALSE\t/\tFALSE\t0\ta=b\t1\n", 2, "'='"},
  };
  // A bad line drops every cookie, including those from good lines before it, as the last case
  // shows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const CookiesTxt read = read_cookies_txt(c.content);
    EXPECT_EQ(read.error_line, c.line);
    EXPECT_NE(read.error.find(c.error_holds), std::string::npos) << read.error;
    EXPECT_TRUE(read.cookies.empty());
  }
}

// The cookies cover a subdomain cookie, an empty value, an IP address host, GBK bytes, '=' and
// spaces inside a value, and quotes. All must read back identical.
TEST(CookiesTxtTest, WrittenCookiesReadBackTheSame) {
  const std::vector<StoredCookie> cookies = {
      cookie("example.org", true, "/", true, 1900000000, "sid", "abc"),
      cookie("h", false, "/a/b", false, 0, "empty", ""),
      cookie("127.0.0.1", false, "/", false, 1, "\xD6\xD0", "\xCE\xC4 = x"),
      cookie("h", false, "/", false, 0, "q", "\"quoted\""),
  };
  const std::optional<std::string> written = write_cookies_txt(cookies);
  ASSERT_TRUE(written.has_value());
  EXPECT_TRUE(written->starts_with("# Netscape HTTP Cookie File\n"));
  // A subdomain cookie is written with a leading dot and TRUE, flags as TRUE or FALSE, and expiry
  // in decimal seconds.
  EXPECT_NE(written->find(".example.org\tTRUE\t/\tTRUE\t1900000000\tsid\tabc\n"),
            std::string::npos);
  // Names and values are written as UTF-8, as browsers export them.
  EXPECT_NE(written->find("\xE4\xB8\xAD\t\xE6\x96\x87 = x\n"), std::string::npos);
  const CookiesTxt read = read_cookies_txt(*written);
  EXPECT_EQ(read.error_line, 0) << read.error;
  EXPECT_EQ(read.cookies, cookies);
  // An empty list still yields the header line.
  EXPECT_EQ(write_cookies_txt({}), "# Netscape HTTP Cookie File\n");
}

// Writing refuses the whole list with nullopt when any cookie would read back differently, even if
// a valid cookie comes with it. TAB, a line break and ';' would split fields, lines or the jar.
// Capitals or a leading dot in the domain would be changed on reading, a '#' domain reads as a
// comment, and a value that is not GBK cannot be turned into UTF-8.
TEST(CookiesTxtTest, ACookieThatWouldComeBackChangedIsNotWritten) {
  const struct {
    const char* name;
    StoredCookie cookie;
  } cases[] = {
      {"TAB in the value", cookie("h", false, "/", false, 0, "a", "1\t2")},
      {"line break in the value", cookie("h", false, "/", false, 0, "a", "1\n2")},
      {"';' in the value", cookie("h", false, "/", false, 0, "a", "1;2")},
      {"'=' in the name", cookie("h", false, "/", false, 0, "a=b", "1")},
      {"no name", cookie("h", false, "/", false, 0, "", "1")},
      {"no domain", cookie("", false, "/", false, 0, "a", "1")},
      {"domain in capitals", cookie("H.org", false, "/", false, 0, "a", "1")},
      {"domain with a leading dot", cookie(".h.org", false, "/", false, 0, "a", "1")},
      {"domain that reads as a comment", cookie("#h", false, "/", false, 0, "a", "1")},
      {"relative path", cookie("h", false, "a", false, 0, "a", "1")},
      {"negative expiry", cookie("h", false, "/", false, -5, "a", "1")},
      {"value that is not GBK", cookie("h", false, "/", false, 0, "a", "\xD6")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(write_cookies_txt({cookie("ok", false, "/", false, 0, "a", "1"), c.cookie}),
              std::nullopt);
  }
}

}  // namespace
}  // namespace torvane::http
