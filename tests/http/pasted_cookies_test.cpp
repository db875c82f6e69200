// SPDX-License-Identifier: MIT
#include "http/pasted_cookies.h"

#include <gtest/gtest.h>

#include <string>

#include "http/shell_words.h"
#include "text/codepage.h"

namespace torvane::http {
namespace {

// A cookie as a pasted header gives it: a session cookie of one host, for every path.
StoredCookie session(std::string host, std::string name, std::string value) {
  // Only domain, name and value are set; every other field keeps StoredCookie's default. The
  // header and cURL rows expect the reader to produce exactly these defaults.
  return StoredCookie{
      .domain = std::move(host), .name = std::move(name), .value = std::move(value)};
}

// The rows cover the three forms the reader tells apart. A Cookie header value may come alone or
// inside a pasted block of request headers, where only its Cookie line counts. A cURL command may
// be written for bash or for cmd. Cookies.txt text is known by its comment line or by
// TAB-separated fields alone, after blank lines, a BOM or CR LF endings.
TEST(PastedCookiesTest, ReadsWhatBrowsersLetUsersCopy) {
  const struct {
    // Passed to SCOPED_TRACE, so a failing row names itself.
    const char* name;
    std::string text;
    // Used only when the text names no host. The header rows take it in lower case without port or
    // path, so "Example.COM:8443" gives "example.com". A cURL address overrides it, and the
    // cookies.txt rows ignore it.
    const char* default_host;
    // The form is expected to be found through leading blanks, a BOM, and a "Cookie:" prefix in
    // any case with loose spaces.
    PastedForm form;
    // Compared as a whole, so order and count matter. Several Cookie headers and -b options give
    // their cookies in the order written. Empty items between semicolons are skipped, and spaces
    // around a name and around '=' are dropped. Values keep '=', quotes and inner spaces, and an
    // empty value is kept.
    std::vector<StoredCookie> cookies;
  } cases[] = {
      {"Cookie header value",
       "a=1; b=2",
       "example.com",
       PastedForm::kCookieHeader,
       {session("example.com", "a", "1"), session("example.com", "b", "2")}},
      {"'Cookie:' in any case, loose spaces and empty items; the host loses its port",
       "  cookie:  a=1 ;b = 2 ;; \n",
       "Example.COM:8443",
       PastedForm::kCookieHeader,
       {session("example.com", "a", "1"), session("example.com", "b", "2")}},
      {"a default host given as an address",
       "a=1",
       "https://www.Example.com/course/1",
       PastedForm::kCookieHeader,
       {session("www.example.com", "a", "1")}},
      {"request headers copied as a block give their Cookie line alone",
       "Host: other.example\r\nCookie: a=1\r\nUser-Agent: Mozilla/5.0 (X11; Linux x86_64)\r\n",
       "example.com",
       PastedForm::kCookieHeader,
       {session("example.com", "a", "1")}},
      {"values keep '=', quotes and inner spaces; an empty value is a value",
       "a=\"x=y\"; b=; c=one two",
       "h",
       PastedForm::kCookieHeader,
       {session("h", "a", "\"x=y\""), session("h", "b", ""), session("h", "c", "one two")}},
      {"UTF-8 becomes GBK",
       "n=\xE4\xB8\xAD",
       "h",
       PastedForm::kCookieHeader,
       {session("h", "n", "\xD6\xD0")}},
      {"a BOM before the text",
       "\xEF\xBB\xBF"
       "a=1",
       "h",
       PastedForm::kCookieHeader,
       {session("h", "a", "1")}},
      {"cURL for bash, the cookies in a header, over several lines",
       "curl 'https://Learn.Example.org/api/lesson?id=3' \\\n"
       "  -H 'accept: */*' \\\n"
       "  -H 'cookie: sid=abc123; token=x.y.z' \\\n"
       "  -H 'user-agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64)' \\\n"
       "  --compressed",
       "example.com",
       PastedForm::kCurl,
       {session("learn.example.org", "sid", "abc123"),
        session("learn.example.org", "token", "x.y.z")}},
      {"cURL for bash with -b and ANSI-C quoting, pasted with CR LF",
       "curl 'https://h.example/x' \\\r\n  -b $'sid=a\\'b; n=\\u4e2d; s=\\\\x' \\\r\n"
       "  -H $'Cookie: e=\\ud83d\\ude00'",
       "",
       PastedForm::kCurl,
       {session("h.example", "sid", "a'b"), session("h.example", "n", "\xD6\xD0"),
        session("h.example", "s", "\\x"),
        session("h.example", "e", text::utf8_to_gbk("\xF0\x9F\x98\x80"))}},
      {"cURL for cmd as browsers write it now: ^\"...^\", ^\\^\" for a quote, ^ before other signs",
       "curl ^\"https://learn.example.org/api^\" ^\r\n"
       "  -H ^\"accept: */*^\" ^\r\n"
       "  -b ^\"sid=abc; q=^\\^\"quoted^\\^\"; pct=50^%^; amp=a^&b^\" ^\r\n"
       "  --compressed",
       "",
       PastedForm::kCurl,
       {session("learn.example.org", "sid", "abc"), session("learn.example.org", "q", "\"quoted\""),
        session("learn.example.org", "pct", "50%"), session("learn.example.org", "amp", "a&b")}},
      {"cURL for cmd in the older plain quotes",
       "curl \"https://h.example/\" ^\n  -H \"Cookie: a=1; b=2\" ^\n  --compressed",
       "",
       PastedForm::kCurl,
       {session("h.example", "a", "1"), session("h.example", "b", "2")}},
      {"options with arguments are not the address; a header may follow -H at once",
       "curl -sS -X POST --data-raw 'next=https://other.example/' -HCOOKIE:a=1 "
       "'https://h.example/'",
       "",
       PastedForm::kCurl,
       {session("h.example", "a", "1")}},
      {"several Cookie headers and -b, in order",
       "curl.exe https://h.example/ -H 'Cookie: a=1' --cookie 'b=2' -H 'Cookie: c=3'",
       "",
       PastedForm::kCurl,
       {session("h.example", "a", "1"), session("h.example", "b", "2"),
        session("h.example", "c", "3")}},
      {"--url names the address",
       "curl --url 'http://h.example:8080/' -b a=1",
       "",
       PastedForm::kCurl,
       {session("h.example", "a", "1")}},
      {"cURL without an address: the default host",
       "curl -H 'Cookie: a=1'",
       "example.com",
       PastedForm::kCurl,
       {session("example.com", "a", "1")}},
      {"cookies.txt with its header line",
       "# Netscape HTTP Cookie File\n.example.org\tTRUE\t/\tTRUE\t1900000000\tsid\tabc\n",
       "h",
       PastedForm::kCookiesTxt,
       {StoredCookie{"example.org", true, "/", true, 1900000000, "sid", "abc"}}},
      {"cookies.txt known by its TABs alone",
       "\n\nh\tFALSE\t/p\tFALSE\t0\ta\t1\r\n",
       "other",
       PastedForm::kCookiesTxt,
       {StoredCookie{"h", false, "/p", false, 0, "a", "1"}}},
  };
  // The cookies.txt rows keep their own domain without its leading dot, the flag and path, the
  // secure flag, the expiry, then name and value, in the column order of the text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PastedCookies read = read_pasted_cookies(c.text, c.default_host);
    // The error text is streamed into the failure message, so a row that is refused shows why.
    EXPECT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.form, c.form);
    EXPECT_EQ(read.cookies, c.cookies);
  }
}

// The loop checks that no error contains "SECRET". So no message may quote a cookie value, a file
// name given to -b, or the query of a pasted address.
TEST(PastedCookiesTest, RefusesWhatHoldsNoCookiesAndNeverQuotesTheText) {
  // Every refused text that holds a cookie value holds it as "SECRET...", which no error may
  // repeat.
  const struct {
    const char* name;
    std::string text;
    // A blank host or one starting with a dot cannot receive a header's cookies. The cURL rows
    // still pass "h", but their own address decides, so an ftp address or an invalid host name is
    // refused.
    const char* default_host;
    // Empty or blank text and a bare address are kUnknown. Prose falls to the header form, whose
    // error points the user to Copy as cURL.
    PastedForm form;
    // Only a part of the message is required, so the wording around it may change. Items are
    // counted from one, as "item 2" for the second item shows.
    const char* error_holds;
  } cases[] = {
      {"nothing", "", "h", PastedForm::kUnknown, "nothing was pasted"},
      {"blanks", " \r\n\t ", "h", PastedForm::kUnknown, "nothing was pasted"},
      {"prose", "Please sign in first.", "h", PastedForm::kCookieHeader, "Copy as cURL"},
      {"an address alone", "https://h.example/path?a=SECRET", "h", PastedForm::kUnknown,
       "web address alone"},
      {"an item without '='", "sid=SECRET1; SECRET2", "h", PastedForm::kCookieHeader,
       "item 2: no '='"},
      {"a name with a space", "my sid=SECRET", "h", PastedForm::kCookieHeader, "the name"},
      {"a header without cookies", "Cookie: ; ", "h", PastedForm::kCookieHeader, "no cookie"},
      {"a header with no host to keep it for", "sid=SECRET", " ", PastedForm::kCookieHeader,
       "no host name is given"},
      {"a header for a site that is not a host name", "sid=SECRET", ".example.com",
       PastedForm::kCookieHeader, "no host name is given"},
      {"a cURL without cookies", "curl 'https://h.example/' -H 'accept: */*' --compressed", "h",
       PastedForm::kCurl, "carries no cookies"},
      {"a cURL whose -b names a file", "curl 'https://h.example/' -b SECRETcookies.txt", "h",
       PastedForm::kCurl, "names a cookie file"},
      {"a cURL cut short inside a quote", "curl 'https://h.example/' -H 'Cookie: sid=SECRET", "h",
       PastedForm::kCurl, "never closed"},
      {"a cmd cURL cut short inside a quote", "curl ^\"https://h.example/^\" -b \"sid=SECRET", "h",
       PastedForm::kCurl, "never closed"},
      {"a control character in a value", "curl https://h.example/ -b $'sid=SECRET\\x01'", "h",
       PastedForm::kCurl, "control character"},
      {"a cURL to an address that is not the web", "curl ftp://h.example/ -b sid=SECRET", "h",
       PastedForm::kCurl, "not an http or https address"},
      {"a cURL to an address without a host name", "curl 'https://h.\xF3xample/' -b sid=SECRET",
       "h", PastedForm::kCurl, "not an http or https address"},
      // With the expiry left out, the value would stand where the expiry goes.
      {"a cookies.txt line with a field missing", "h\tFALSE\t/\tFALSE\tSECRET\tsid\n", "h",
       PastedForm::kCookiesTxt, "line 1 of the cookies.txt text"},
      {"a cookies.txt without cookies", "# Netscape HTTP Cookie File\n\n", "h",
       PastedForm::kCookiesTxt, "holds no cookie"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PastedCookies read = read_pasted_cookies(c.text, c.default_host);
    EXPECT_FALSE(read.ok());
    EXPECT_EQ(read.form, c.form);
    EXPECT_NE(read.error.find(c.error_holds), std::string::npos) << read.error;
    EXPECT_EQ(read.error.find("SECRET"), std::string::npos) << read.error;
    // A refusal returns no cookies at all, even when an earlier item read fine, as in the row
    // whose first item has its '='.
    EXPECT_TRUE(read.cookies.empty());
  }
}

// bash_words and cmd_words split a command line into words as each shell would, and return nullopt
// when a quote is left open.
TEST(PastedCookiesTest, ShellWordsFollowEachShellsQuoting) {
  using Words = std::optional<std::vector<std::string>>;
  const struct {
    const char* name;
    // Points at one of the two splitters, so one table covers both shells.
    Words (*split)(std::string_view);
    // Bash rows: inside double quotes a backslash is dropped before a quote or $ but kept before
    // other characters. A backslash before a space joins the word, and '' gives an empty word. In
    // $'...' both \x41 and \101 give A, \cA gives a control character, and an unknown \q is kept
    // as written.
    std::string command;
    // nullopt is expected for every open quote, including one whose closing mark is escaped, as in
    // $'a\' and "a\".
    Words words;
  } cases[] = {
      {"bash quotes and escapes", bash_words, "a 'b c' \"d \\\"e\\\" \\$f \\x\" g\\ h ''",
       Words({"a", "b c", "d \"e\" $f \\x", "g h", ""})},
      {"bash continued lines", bash_words, "a \\\n b\\\r\nc", Words({"a", "bc"})},
      {"bash ANSI-C escapes", bash_words, "$'\\x41\\101\\t\\u00e9\\U0001F600\\cA\\q'",
       Words({"AA\t\xC3\xA9\xF0\x9F\x98\x80\x01\\q"})},
      // A surrogate pair is one character; a lone half stands for none.
      {"bash UTF-16 pairs", bash_words, "$'\\ud83d\\ude00 \\ud83d.\\ude00'",
       Words({"\xF0\x9F\x98\x80 \xEF\xBF\xBD.\xEF\xBF\xBD"})},
      {"bash open quotes", bash_words, "a 'b", std::nullopt},
      {"bash open ANSI-C quote", bash_words, "$'a\\'", std::nullopt},
      {"bash open double quote", bash_words, "\"a\\\"", std::nullopt},
      {"cmd carets and quotes", cmd_words, "^\"a b^\" ^\\^\"q^\\^\" \"c d\" x^&y ^^",
       Words({"a b", "\"q\"", "c d", "x&y", "^"})},
      {"cmd doubled quotes inside quotes", cmd_words, "\"a \"\"b\"\" c\"", Words({"a \"b\" c"})},
      {"cmd backslashes count only before a quote", cmd_words, "a\\\\b \"c\\\\\" d\\\\\\^\"e",
       Words({"a\\\\b", "c\\", "d\\\"e"})},
      {"cmd continued lines", cmd_words, "a ^\r\n b^\nc", Words({"a", "bc"})},
      {"cmd open quote", cmd_words, "^\"a^\" \"b", std::nullopt},
  };
  for (const auto& c : cases) {
    // Cmd rows: carets escape the next character, and ^^ gives a caret. A doubled quote inside
    // quotes is one quote. Backslashes count only before a quote, where each pair gives one
    // backslash, so a\\b keeps both backslashes.
    SCOPED_TRACE(c.name);
    // The whole optional is compared, so a nullopt result and an empty list of words differ.
    EXPECT_EQ(c.split(c.command), c.words);
  }
}

}  // namespace
}  // namespace torvane::http
