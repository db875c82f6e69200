// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "http/cookie_store.h"

namespace torvane::http {
namespace {

// A fixed clock for jar_for, so expiry does not depend on real time; the cookies one second either
// side of it test the boundary, while expiry 0 (the helper's default) is never dropped, as
// "host_only" shows.
constexpr std::int64_t kNow = 1'800'000'000;

// Fields go in StoredCookie order: domain, subdomains flag, path, secure, expiry, name, value.
// Each value is "1", so every jar entry reads "name=1".
StoredCookie cookie(std::string name, std::string domain, bool subdomains = false,
                    std::string path = "/", bool secure = false, std::int64_t expires = 0) {
  return StoredCookie{std::move(domain), subdomains, std::move(path), secure, expires,
                      std::move(name),   "1"};
}

TEST(CookieStoreTest, SendsTheCookiesThatMatchTheAddress) {
  const CookieStore store({
      cookie("host_only", "example.org"),
      cookie("with_subdomains", "example.org", true),
      cookie("lessons", "example.org", false, "/lessons"),
      cookie("secure", "example.org", false, "/", true),
      cookie("expired", "example.org", false, "/", false, kNow - 1),
      cookie("later", "example.org", false, "/", false, kNow + 1),
      cookie("other", "other.org", true),
  });
  // Expected jars list the longer-path cookie first ("lessons=1" leads), then the rest in store
  // order.
  const struct {
    const char* url;
    const char* jar;
  } cases[] = {
      {"http://example.org/", "host_only=1; with_subdomains=1; later=1"},
      {"https://example.org/", "host_only=1; with_subdomains=1; secure=1; later=1"},
      {"http://www.example.org/", "with_subdomains=1"},
      {"http://badexample.org/", ""},
      {"http://example.org.evil/", ""},
      {"http://EXAMPLE.org:8080/lessons/1?x", "lessons=1; host_only=1; with_subdomains=1; later=1"},
      {"http://example.org/lessons", "lessons=1; host_only=1; with_subdomains=1; later=1"},
      {"http://example.org/lessonsx", "host_only=1; with_subdomains=1; later=1"},
      {"http://user@example.org", "host_only=1; with_subdomains=1; later=1"},
      {"http://a.other.org/", "other=1"},
      {"ftp://example.org/", ""},
      {"example.org/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(store.jar_for(c.url, kNow), c.jar);
  }
}

// absorb updates a cookie of the same name that already applies to the host in place, keeping its
// domain and subdomain flag. So "changed=2" reaches example.org too, and "deleted" removes "gone".
// Spaces are stripped from the new cookie ("fresh=newvalue"), which is appended after the existing
// ones.
TEST(CookieStoreTest, TakesInWhatTheServerSet) {
  CookieStore store({cookie("kept", "example.org"), cookie("gone", "example.org", true),
                     cookie("changed", "example.org", true)});
  store.absorb("http://www.example.org/x", "changed=2; gone=deleted; fresh = new value");
  // The new cookie belongs to the answering host alone.
  EXPECT_EQ(store.jar_for("http://www.example.org/", kNow), "changed=2; fresh=newvalue");
  EXPECT_EQ(store.jar_for("http://example.org/", kNow), "kept=1; changed=2");
  // Cookies of another host are left alone by an answer from this one.
  store.absorb("http://other.org/", "kept=deleted");
  EXPECT_EQ(store.jar_for("http://example.org/", kNow), "kept=1; changed=2");
}

}  // namespace
}  // namespace torvane::http
