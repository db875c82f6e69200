// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "http/cookies_txt.h"

namespace torvane::http {
namespace {

StoredCookie cookie(std::string domain, bool subdomains, std::string path, bool secure,
                    std::int64_t expires, std::string name, std::string value) {
  return StoredCookie{std::move(domain), subdomains,      std::move(path), secure,
                      expires,           std::move(name), std::move(value)};
}

TEST(CookiesTxtTest, ReadsTheLinesBrowsersExport) {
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const CookiesTxt read = read_cookies_txt(c.content);
    EXPECT_EQ(read.error_line, c.line);
    EXPECT_NE(read.error.find(c.error_holds), std::string::npos) << read.error;
    EXPECT_TRUE(read.cookies.empty());
  }
}

}  // namespace
}  // namespace torvane::http
