// SPDX-License-Identifier: MIT
#include "http/curl/url_parts.h"

namespace torvane::http {
namespace {

// Only `a` is lowered, so `b` must already be lowercase, as the literal schemes are.
bool equals_ignoring_case(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (x != b[i]) return false;
  }
  return true;
}

std::optional<std::uint16_t> parse_port(std::u16string_view digits) {
  // A port cannot take more than five digits, and this bound also keeps `value` from overflowing.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - u'0');
  }
  // Example: "08080" gives 8080; "0" and "65536" give nothing.
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<UrlParts> crack_http_url(std::u16string_view url) {
  // The scheme is whatever comes before the first "://".
  const std::size_t scheme_end = url.find(u"://");
  if (scheme_end == std::u16string_view::npos) return std::nullopt;
  UrlParts parts;
  const std::u16string_view scheme = url.substr(0, scheme_end);
  if (equals_ignoring_case(scheme, u"http")) {
    parts.scheme = kSchemeHttp;
    parts.port = 80;
  } else if (equals_ignoring_case(scheme, u"https")) {
    parts.scheme = kSchemeHttps;
    parts.port = 443;
  } else {
    return std::nullopt;
  }

  std::u16string_view rest = url.substr(scheme_end + 3);
  // `rest` keeps the '/', '?' or '#' that ends the authority, so the path starts with '/' or is
  // empty.
  const std::size_t authority_end = rest.find_first_of(u"/?#");
  std::u16string_view authority = rest.substr(0, authority_end);
  rest = authority_end == std::u16string_view::npos ? std::u16string_view()
                                                    : rest.substr(authority_end);
  // User name and password are not asked for; they are skipped.
  if (const std::size_t at = authority.rfind(u'@'); at != std::u16string_view::npos) {
    authority.remove_prefix(at + 1);
  }

  std::u16string_view host = authority;
  std::u16string_view port;
  // A bracketed IPv6 host keeps its brackets, and only a ':' right after ']' starts a port:
  // "[::1]:8080" gives host "[::1]" and port 8080.
  if (!authority.empty() && authority.front() == u'[') {
    const std::size_t close = authority.find(u']');
    if (close == std::u16string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    const std::u16string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != u':') return std::nullopt;
      port = after.substr(1);
    }
  } else if (const std::size_t colon = authority.rfind(u':'); colon != std::u16string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  if (!port.empty()) {
    const auto number = parse_port(port);
    if (!number) return std::nullopt;
    parts.port = *number;
  }
  parts.host = host;

  const std::size_t path_end = rest.find_first_of(u"?#");
  parts.path = rest.substr(0, path_end);
  // `extra` keeps the query and fragment with their leading '?' or '#'.
  if (path_end != std::u16string_view::npos) parts.extra = rest.substr(path_end);
  return parts;
}

}  // namespace torvane::http
