// SPDX-License-Identifier: MIT
#include "http/curl/redirect_policy.h"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <utility>

namespace torvane::http {
namespace {

struct UrlCloser {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlStringFree {
  void operator()(char* s) const { curl_free(s); }
};

using UrlHandle = std::unique_ptr<CURLU, UrlCloser>;

// `url` parsed by curl; null when it does not parse.
UrlHandle parse_url(const std::string& url) {
  UrlHandle handle(curl_url());
  // curl_url() returns null when it cannot allocate, and that null handle is returned as it is.
  if (handle && curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    handle.reset();
  }
  return handle;
}

// One part of a parsed URL; nothing when curl cannot give it.
std::optional<std::string> url_part(CURLU* handle, CURLUPart which, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(handle, which, &raw, flags) != CURLUE_OK) return std::nullopt;
  // The string from curl_url_get must be released with curl_free, which happens when owner leaves
  // scope after the copy is made.
  const std::unique_ptr<char, CurlStringFree> owner(raw);
  return std::string(raw);
}

// `location` resolved against `base`, with its scheme; false when it does not parse.
bool resolve_location(const std::string& base, std::string_view location, std::string& url,
                      std::string& scheme) {
  const UrlHandle handle = parse_url(base);
  if (!handle) return false;
  const std::string target(location);
  if (curl_url_set(handle.get(), CURLUPART_URL, target.c_str(),
                   CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return false;
  }
  std::optional<std::string> resolved = url_part(handle.get(), CURLUPART_URL);
  if (!resolved) return false;
  std::optional<std::string> resolved_scheme = url_part(handle.get(), CURLUPART_SCHEME);
  if (!resolved_scheme) return false;
  url = std::move(*resolved);
  scheme = std::move(*resolved_scheme);
  return true;
}

struct Origin {
  std::string scheme, host, port;
  bool operator==(const Origin&) const = default;
};

std::optional<Origin> origin_of(const std::string& url) {
  const UrlHandle handle = parse_url(url);
  if (!handle) return std::nullopt;
  const auto part = [&handle](CURLUPart which, unsigned flags) {
    std::optional<std::string> value = url_part(handle.get(), which, flags);
    if (value) {
      for (char& c : *value) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return value;
  };
  auto scheme = part(CURLUPART_SCHEME, 0);
  auto host = part(CURLUPART_HOST, 0);
  auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return Origin{std::move(*scheme), std::move(*host), std::move(*port)};
}

}  // namespace

bool same_origin(const std::string& a, const std::string& b) {
  const std::optional<Origin> first = origin_of(a);
  // A URL that does not parse matches nothing, not even another URL that does not parse.
  return first && first == origin_of(b);
}

RedirectStep next_redirect_step(int status_code, std::string_view location,
                                const std::string& current_url, bool current_secure,
                                std::string_view verb, int redirects_followed) {
  RedirectStep step;
  const bool redirect = status_code == 301 || status_code == 302 || status_code == 303 ||
                        status_code == 307 || status_code == 308;
  // Other statuses, and a redirect without a Location, stay kFinal with an empty url and verb.
  if (!redirect || location.empty()) return step;
  std::string target, scheme;
  if (!resolve_location(current_url, location, target, scheme)) return step;
  const bool to_http = scheme == "http";
  // Only http and https are followed, and an https hop never goes on to http; such redirects are
  // treated as the final response.
  if ((!to_http && scheme != "https") || (current_secure && to_http)) return step;
  // The limit is checked only after the target passes, so a rejected redirect past the limit is
  // still final rather than kTooMany.
  if (redirects_followed >= kMaxRedirects) {
    step.kind = RedirectStep::Kind::kTooMany;
    return step;
  }
  step.kind = RedirectStep::Kind::kFollow;
  step.url = std::move(target);
  step.secure = !to_http;
  step.verb = verb;
  // Example: a 302 after a POST becomes a GET without a body; a 307 or 308 keeps both; a 303 turns
  // a PUT into a GET but leaves a HEAD as it is.
  if ((status_code == 303 && verb != "HEAD") ||
      ((status_code == 301 || status_code == 302) && verb == "POST")) {
    step.verb = "GET";
    step.drop_body = true;
  }
  return step;
}

}  // namespace torvane::http
