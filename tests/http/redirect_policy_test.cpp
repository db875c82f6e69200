// SPDX-License-Identifier: MIT
#include "http/curl/redirect_policy.h"

#include <gtest/gtest.h>

namespace torvane::http {
namespace {

using Kind = RedirectStep::Kind;

// One row per call: the status, the Location value, the current address, the verb, and how many
// redirects were already followed. The rest is the expected step; url, next_verb and drop_body are
// checked only for kFollow rows.
struct RedirectCase {
  const char* name;
  int status;
  const char* location;
  const char* current;
  const char* verb;
  int followed;
  Kind kind;
  const char* url;
  const char* next_verb;
  bool drop_body;
};

TEST(NextRedirectStep, FollowsAsTheServiceDoesByDefault) {
  const RedirectCase cases[] = {
      {"302 POST becomes GET", 302, "/b", "http://h/a", "POST", 0, Kind::kFollow, "http://h/b",
       "GET", true},
      {"301 POST becomes GET", 301, "b", "http://h/x/a", "POST", 0, Kind::kFollow, "http://h/x/b",
       "GET", true},
      {"303 PUT becomes GET", 303, "/b", "http://h/a", "PUT", 0, Kind::kFollow, "http://h/b", "GET",
       true},
      {"303 HEAD stays HEAD", 303, "/b", "http://h/a", "HEAD", 0, Kind::kFollow, "http://h/b",
       "HEAD", false},
      {"302 PUT stays PUT", 302, "/b", "http://h/a", "PUT", 0, Kind::kFollow, "http://h/b", "PUT",
       false},
      {"307 keeps POST", 307, "/b", "http://h/a", "POST", 0, Kind::kFollow, "http://h/b", "POST",
       false},
      {"308 keeps POST", 308, "http://o:81/c?d", "http://h/a", "POST", 9, Kind::kFollow,
       "http://o:81/c?d", "POST", false},
      {"http to https", 302, "https://h/s", "http://h/a", "GET", 0, Kind::kFollow, "https://h/s",
       "GET", false},
      {"https to http is not followed", 302, "http://h/p", "https://h/a", "GET", 0, Kind::kFinal,
       "", "", false},
      {"another scheme is not followed", 302, "ftp://h/f", "http://h/a", "GET", 0, Kind::kFinal, "",
       "", false},
      {"no location", 302, "", "http://h/a", "GET", 0, Kind::kFinal, "", "", false},
      {"not a redirect status", 200, "/b", "http://h/a", "GET", 0, Kind::kFinal, "", "", false},
      {"300 is not followed", 300, "/b", "http://h/a", "GET", 0, Kind::kFinal, "", "", false},
      {"the eleventh redirect fails", 302, "/b", "http://h/a", "GET", 10, Kind::kTooMany, "", "",
       false},
  };
  for (const RedirectCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string current = c.current;
    // The secure flag passed in comes from the current address's scheme. The step's own secure
    // flag must match the scheme of the address it leads to, so an http to https step reports
    // secure.
    const RedirectStep step = next_redirect_step(c.status, c.location, current,
                                                 current.starts_with("https"), c.verb, c.followed);
    EXPECT_EQ(step.kind, c.kind);
    // Final and too-many steps carry no address or verb worth checking.
    if (c.kind != Kind::kFollow) continue;
    EXPECT_EQ(step.url, c.url);
    EXPECT_EQ(step.verb, c.next_verb);
    EXPECT_EQ(step.drop_body, c.drop_body);
    EXPECT_EQ(step.secure, std::string_view(c.url).starts_with("https"));
  }
}

// Scheme, host and port decide. The host is compared in any case, and an explicit default port (80
// for http, 443 for https) equals an omitted one. Text that is not an address never matches.
TEST(SameOrigin, SchemeHostAndDefaultPortDecide) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"http://h/a", "http://h/b?c", true},     {"http://h/a", "http://H:80/", true},
      {"https://h/a", "https://h:443/b", true}, {"http://h/a", "https://h/a", false},
      {"http://h/a", "http://h:81/a", false},   {"http://h/a", "http://g/a", false},
      {"http://h/a", "not a url", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(same_origin(c.a, c.b), c.same);
  }
}

}  // namespace
}  // namespace torvane::http
