// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace torvane::http {

inline constexpr int kMaxRedirects = 10;

// What to do with a response when redirects are on.
struct RedirectStep {
  enum class Kind { kFinal, kFollow, kTooMany };
  Kind kind = Kind::kFinal;
  std::string url;  // the next hop, resolved against the current one
  std::string verb;
  bool secure = false;
  bool drop_body = false;
};

// A redirect status with a Location is followed, at most kMaxRedirects times, never from
// https to http nor to another scheme; POST becomes GET on 301, 302 and 303, and every verb
// but HEAD on 303. Everything else is the final response.
RedirectStep next_redirect_step(int status_code, std::string_view location,
                                const std::string& current_url, bool current_secure,
                                std::string_view verb, int redirects_followed);

// True when both addresses name the same scheme, host and port (the scheme's default when
// none is written). Server credentials go only to hops that stay there.
bool same_origin(const std::string& a, const std::string& b);

}  // namespace torvane::http
