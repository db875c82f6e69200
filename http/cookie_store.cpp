// SPDX-License-Identifier: MIT
#include "http/cookie_store.h"

#include <algorithm>
#include <chrono>

#include "http/cookies.h"
#include "text/gbk_text.h"

namespace torvane::http {
namespace {

constexpr std::string_view kDeletedSuffix = "=deleted";
// absorb removes these two bytes from new cookie text as it removes ASCII spaces.
constexpr std::string_view kFullWidthSpace = "\xA1\xA1";

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// With subdomains allowed, the host must end in a dot plus the domain: for domain "example.com",
// host "a.example.com" gives dot = 13 - 11 - 1 = 1, where the dot is; "badexample.com" gives 2,
// which holds 'd', and fails.
bool domain_matches(const StoredCookie& cookie, std::string_view host) {
  if (host == cookie.domain) return true;
  if (!cookie.include_subdomains || host.size() <= cookie.domain.size()) return false;
  const std::size_t dot = host.size() - cookie.domain.size() - 1;
  return host[dot] == '.' && host.substr(dot + 1) == cookie.domain;
}

// "/a" covers "/a", "/a/" and "/a/b", not "/ab".
bool path_matches(std::string_view cookie_path, std::string_view request_path) {
  // cookie_matches turns an empty cookie path into "/", so back() always has a character to read.
  if (request_path.substr(0, cookie_path.size()) != cookie_path) return false;
  return request_path.size() == cookie_path.size() || cookie_path.back() == '/' ||
         request_path[cookie_path.size()] == '/';
}

}  // namespace

std::optional<CookieTarget> cookie_target(std::string_view url) {
  CookieTarget target;
  const std::string scheme_end = "://";
  const std::size_t colon = url.find(scheme_end);
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string scheme = lower_ascii(url.substr(0, colon));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  target.secure = scheme == "https";
  std::string_view rest = url.substr(colon + scheme_end.size());
  const std::size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    // A bracketed host keeps its brackets and any colons inside; without a ']' the find gives
    // npos, npos + 1 wraps to 0, the host is empty and the address is refused.
    host = host.substr(0, host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.empty()) return std::nullopt;
  target.host = lower_ascii(host);
  // An authority that ends at '?', '#' or the end of the text leaves the path at "/".
  if (authority_end != std::string_view::npos && rest[authority_end] == '/') {
    std::string_view path = rest.substr(authority_end);
    target.path = std::string(path.substr(0, path.find_first_of("?#")));
  }
  return target;
}

bool cookie_matches(const StoredCookie& cookie, const CookieTarget& target, std::int64_t now) {
  if (cookie.secure && !target.secure) return false;
  // A cookie whose expiry equals now already counts as expired.
  if (cookie.expires != 0 && cookie.expires <= now) return false;
  return domain_matches(cookie, target.host) &&
         path_matches(cookie.path.empty() ? "/" : cookie.path, target.path);
}

Text CookieStore::jar_for(std::string_view url, std::int64_t now) const {
  const std::optional<CookieTarget> target = cookie_target(url);
  if (!target) return {};
  std::lock_guard lock(mutex_);
  // The pointers are used only while the lock is held, so cookies_ cannot change under them.
  std::vector<const StoredCookie*> matching;
  for (const StoredCookie& cookie : cookies_) {
    if (cookie_matches(cookie, *target, now)) matching.push_back(&cookie);
  }
  // The more specific path goes first, as browsers send them.
  std::stable_sort(
      matching.begin(), matching.end(),
      [](const StoredCookie* a, const StoredCookie* b) { return a->path.size() > b->path.size(); });
  Text jar;
  for (const StoredCookie* cookie : matching) {
    if (!jar.empty()) jar += "; ";
    jar += cookie->name;
    jar += '=';
    jar += cookie->value;
  }
  return jar;
}

Text CookieStore::jar_for(std::string_view url) const { return jar_for(url, unix_now()); }

void CookieStore::absorb(std::string_view url, std::string_view new_cookies) {
  const std::optional<CookieTarget> target = cookie_target(url);
  if (!target || new_cookies.empty()) return;
  const std::int64_t now = unix_now();
  // Spaces carry no meaning in cookie text, as in the jar a request merges into.
  const Text fresh =
      text::replace_all(text::replace_all(new_cookies, " ", ""), kFullWidthSpace, "");
  std::lock_guard lock(mutex_);
  for (const Text& item : text::split_text(fresh, ";")) {
    const Text name = cookie_name(item);
    // Items whose name comes back empty are skipped.
    if (name.empty()) continue;
    const bool deleted = item.size() >= kDeletedSuffix.size() &&
                         item.substr(item.size() - kDeletedSuffix.size()) == kDeletedSuffix;
    // Only cookies this url would be sent now count as the same, so a cookie of that name held for
    // another host or path is left alone.
    const auto same = [&](const StoredCookie& cookie) {
      return cookie.name == name && cookie_matches(cookie, *target, now);
    };
    if (deleted) {
      // Every such cookie is removed, not just the first.
      std::erase_if(cookies_, same);
      continue;
    }
    const std::size_t equals = item.find('=');
    // An item without '=' stores an empty value.
    const Text value = equals == Text::npos ? Text() : item.substr(equals + 1);
    const auto found = std::find_if(cookies_.begin(), cookies_.end(), same);
    // Only the first matching cookie takes the new value.
    if (found != cookies_.end()) {
      found->value = value;
    } else {
      // A new cookie belongs to the request's exact host, with path "/", no subdomains, not secure
      // and no expiry.
      StoredCookie cookie;
      cookie.domain = target->host;
      cookie.name = name;
      cookie.value = value;
      cookies_.push_back(std::move(cookie));
    }
  }
}

std::vector<StoredCookie> CookieStore::cookies() const {
  std::lock_guard lock(mutex_);
  // The copy is taken under the lock, so callers read it without holding the lock.
  return cookies_;
}

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace torvane::http
