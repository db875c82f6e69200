// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "http/cookie_store.h"
#include "http/request_failure.h"
#include "http/web_exchange.h"
#include "text/text_types.h"

namespace torvane::course {

using text::Text;

// Which proxy a platform request goes through. Proxies are "host:port", optionally with
// "user:password@" in front; empty means a direct connection.
struct ProxySettings {
  std::string http;   // for http:// addresses
  std::string https;  // for https:// addresses
  // Hosts reached directly: names or suffixes separated by ',' (".example.org" and
  // "example.org" both cover its subdomains), or "*" for all.
  std::string no_proxy;

  // The proxy for a request to `url`, or empty.
  std::string for_url(std::string_view url) const;
};

// How the platform requests of a run are made. The defaults are the window's: no cookie jar,
// no proxy, the request engine's 30 s time-out, no retry, no pause, one request at a time.
struct FetchOptions {
  // Cookies sent with each request that they match, and updated from what the answers set.
  // Null: no jar, so no cookie is sent or kept. Not owned.
  http::CookieStore* cookies = nullptr;
  ProxySettings proxy;
  int timeout_seconds = 0;  // 0: the request engine's default
  // Further attempts for a request that failed in transport or got a 5xx or 429 status.
  int retries = 0;
  // Wait before the first retry; each further one doubles it, with random jitter.
  std::chrono::milliseconds retry_delay{1000};
  // Wait before every lesson request.
  std::chrono::milliseconds pause{0};
  // Lesson requests in flight at once.
  int jobs = 1;
  // When above zero: once the first this many lesson requests (all of them, in a shorter
  // course) have each failed without reaching the host, the other lessons are not asked for.
  // 0: every lesson is asked for, whatever became of the ones before.
  int stop_after_unreachable = 0;
  // An answer longer than this is cut off there, and is not tried again.
  std::size_t body_limit = http::kMaxResponseBytes;
};

inline constexpr int kMaxJobs = 16;

// How a request ended: its status text for people, its outcome for decisions.
struct RequestStatus {
  Text text;  // status code and reason, or the request engine's numbered message
  http::RequestOutcome outcome;
};

// What one platform call gave.
struct CallResult {
  Text answer;                   // the response text, empty on failure
  Text status_text;              // status code and reason, or the request engine's numbered message
  http::RequestOutcome outcome;  // what the status text says, as values
  int attempts = 0;
};

// The proxy a request to `url` goes through, split into its address and credentials; all
// empty for a direct connection.
struct ProxyRoute {
  std::string address;  // host:port
  std::string user;
  std::string password;
};
ProxyRoute proxy_route(const ProxySettings& proxy, std::string_view url);

// One POST of `body` to `url` with the options' jar, proxy, time-out and retries; another
// attempt follows an outcome worth retrying (http/outcome_kinds.h). An answer that went on past
// the options' body limit is final, however many retries are left.
CallResult send_platform_call(std::string_view url, std::string_view body,
                              const FetchOptions& options);

}  // namespace torvane::course
