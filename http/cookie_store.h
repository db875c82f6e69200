// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_types.h"

namespace torvane::http {

using text::Text;

// One cookie with the scope a browser keeps for it. Name and value are GBK text.
struct StoredCookie {
  std::string domain;  // lower case, without a leading dot
  bool include_subdomains = false;
  std::string path = "/";
  bool secure = false;       // sent over https only
  std::int64_t expires = 0;  // Unix seconds; 0: a session cookie, never expired here
  Text name;
  Text value;

  friend bool operator==(const StoredCookie&, const StoredCookie&) = default;
};

// The scheme, lower-case host and path of an absolute address, as cookie matching needs them.
struct CookieTarget {
  bool secure = false;
  std::string host;
  std::string path = "/";
};
// Nothing for an address that is not http:// or https:// with a host.
std::optional<CookieTarget> cookie_target(std::string_view url);

// Whether `cookie` goes with a request to `target` at Unix time `now`: the domain (exact, or a
// subdomain when allowed), the path prefix, secure only over https, not expired.
bool cookie_matches(const StoredCookie& cookie, const CookieTarget& target, std::int64_t now);

// The cookies that requests send and servers set, shared by the requests of a run. Safe to use
// from several threads at once.
class CookieStore {
 public:
  CookieStore() = default;
  explicit CookieStore(std::vector<StoredCookie> cookies) : cookies_(std::move(cookies)) {}

  // "name=value" items joined by "; " for a request to `url`: longer paths first, then in the
  // order the cookies were added. Empty when none matches.
  Text jar_for(std::string_view url, std::int64_t now) const;
  Text jar_for(std::string_view url) const;

  // Takes in the name=value pairs a response to `url` set, as a request collects them: a new
  // value replaces the matching cookie of that name, or becomes a cookie of the request's host;
  // a value of "deleted" removes it. Spaces are dropped as the cookie text rules say.
  void absorb(std::string_view url, std::string_view new_cookies);

  std::vector<StoredCookie> cookies() const;

 private:
  mutable std::mutex mutex_;
  std::vector<StoredCookie> cookies_;
};

// The current time in Unix seconds.
std::int64_t unix_now();

}  // namespace torvane::http
