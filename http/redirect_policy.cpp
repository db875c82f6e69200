// SPDX-License-Identifier: MIT
#include "http/redirect_policy.h"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <utility>

namespace torvane::http {
namespace {

// Deleters so the curl URL handle and curl-allocated strings are released on every return path.
struct UrlCloser {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlStringFree {
  void operator()(char* s) const { curl_free(s); }
};

// `location` resolved against `base`, with its scheme; false when it does not parse.
bool resolve_location(const std::string& base, std::string_view location, std::string& url,
                      std::string& scheme) {
  std::unique_ptr<CURLU, UrlCloser> handle(curl_url());
  // The base is set first so that a relative `location` such as "../b", set on the same handle,
  // resolves against it.
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) {
    return false;
  }
  const std::string target(location);
  // URLENCODE and ALLOW_SPACE let a Location with spaces or raw bytes still parse;
  // NON_SUPPORT_SCHEME lets other schemes parse, so the caller can turn them down by scheme.
  if (curl_url_set(handle.get(), CURLUPART_URL, target.c_str(),
                   CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return false;
  }
  char* raw_url = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_URL, &raw_url, 0) != CURLUE_OK) return false;
  const std::unique_ptr<char, CurlStringFree> url_owner(raw_url);
  char* raw_scheme = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &raw_scheme, 0) != CURLUE_OK) return false;
  const std::unique_ptr<char, CurlStringFree> scheme_owner(raw_scheme);
  url = raw_url;
  scheme = raw_scheme;
  return true;
}

struct Origin {
  std::string scheme, host, port;
  bool operator==(const Origin&) const = default;
};

std::optional<Origin> origin_of(const std::string& url) {
  std::unique_ptr<CURLU, UrlCloser> handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  const auto part = [&handle](CURLUPart which, unsigned flags) -> std::optional<std::string> {
    char* raw = nullptr;
    if (curl_url_get(handle.get(), which, &raw, flags) != CURLUE_OK) return std::nullopt;
    const std::unique_ptr<char, CurlStringFree> owner(raw);
    std::string value(raw);
    for (char& c : value) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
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
  // When `a` does not parse the answer is false, even if `b` fails as well; an unparsable `b`
  // never equals a parsed `a`.
  return first && first == origin_of(b);
}

RedirectStep next_redirect_step(int status_code, std::string_view location,
                                const std::string& current_url, bool current_secure,
                                std::string_view verb, int redirects_followed) {
  RedirectStep step;
  const bool redirect = status_code == 301 || status_code == 302 || status_code == 303 ||
                        status_code == 307 || status_code == 308;
  // Any other status, or a redirect with no Location, returns the step as default-constructed.
  if (!redirect || location.empty()) return step;
  std::string target, scheme;
  if (!resolve_location(current_url, location, target, scheme)) return step;
  const bool to_http = scheme == "http";
  // Only http and https are followed, and never from a secure request down to plain http.
  if ((!to_http && scheme != "https") || (current_secure && to_http)) return step;
  // The scheme checks come first, so a refused target reads as no redirect rather than as too
  // many.
  if (redirects_followed >= kMaxRedirects) {
    step.kind = RedirectStep::Kind::kTooMany;
    return step;
  }
  step.kind = RedirectStep::Kind::kFollow;
  step.url = std::move(target);
  step.secure = !to_http;
  step.verb = verb;
  // 303 turns any verb but HEAD into a bodiless GET; 301 and 302 do so only for POST; 307 and 308
  // keep verb and body, so a PUT answered with 302 is repeated as PUT.
  if ((status_code == 303 && verb != "HEAD") ||
      ((status_code == 301 || status_code == 302) && verb == "POST")) {
    step.verb = "GET";
    step.drop_body = true;
  }
  return step;
}

}  // namespace torvane::http
