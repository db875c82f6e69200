// SPDX-License-Identifier: MIT
#include "download/transfer_rules.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "http/outcome_kinds.h"

namespace torvane::download {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only spaces and tabs are stripped, from both ends; any other character, such as a carriage
// return, stays in the value.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// All of `digits` as a number; nothing when empty, not all digits, or too large.
std::optional<std::uint64_t> number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Refuses the digit that would carry past the largest uint64: after 1844674407370955161, a
    // final 5 still fits and gives the maximum, while a 6 gives nothing.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// ASCII letters only; every other byte compares as it is.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
std::int64_t days_since_epoch(std::int64_t year, int month, int day) {
  // Counted in eras of 400 years from a year that starts in March, so the leap day ends it.
  year -= month <= 2 ? 1 : 0;
  // C++ division truncates toward zero, so a negative year is shifted by 399 first to round its
  // era down: year -1 falls in era -1, not era 0.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const int shifted_month = month > 2 ? month - 3 : month + 9;
  // Days before the shifted month, counted from March: 0 for March, 31 for April, 306 for January.
  const std::int64_t day_of_year = (153 * shifted_month + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 719468 is the count from the era origin to 1970-01-01, so that day gives 0: year 1969, era 4,
  // year_of_era 369, shifted month 10, day_of_year 306, day_of_era 135080, and 4 * 146097 + 135080
  // - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

// An HTTP date in any of its three forms, as seconds since 1970: the day, month name, year
// and time are told apart by their shape, whatever order and separators the form has.
std::optional<std::int64_t> parse_http_date(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  // Splits on spaces, commas and dashes, and runs of them give no empty tokens; colons are not
  // separators, so the time of day stays one token.
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ' || text[i] == ',' || text[i] == '-') {
      if (i > start) tokens.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  std::optional<int> day, month, hour, minute, second;
  std::optional<std::int64_t> year;
  for (const std::string_view token : tokens) {
    // The time of day is HH:MM:SS, and a second of 60 is allowed for a leap second.
    if (token.size() == 8 && token[2] == ':' && token[5] == ':') {
      const auto h = number(token.substr(0, 2));
      const auto m = number(token.substr(3, 2));
      const auto s = number(token.substr(6, 2));
      if (!h || !m || !s || *h > 23 || *m > 59 || *s > 60) return std::nullopt;
      hour = static_cast<int>(*h);
      minute = static_cast<int>(*m);
      second = static_cast<int>(*s);
    } else if (const auto value = number(token)) {
      // The first number of one or two digits is the day, and a later one of two digits or any of
      // four is the year: "06 Nov 1994", "06-Nov-94" and asctime's "Nov  6 ... 1994" all give day
      // 6 and year 1994. Any other number makes the whole date invalid.
      if (token.size() <= 2 && !day) {
        day = static_cast<int>(*value);
      } else if (token.size() == 2 || token.size() == 4) {
        // A two-digit year (RFC 850) that would be more than 50 years ahead is in the past.
        year = token.size() == 4 ? static_cast<std::int64_t>(*value)
                                 : static_cast<std::int64_t>(*value) + (*value < 70 ? 2000 : 1900);
      } else {
        return std::nullopt;
      }
    } else if (token.size() >= 3) {
      // Only an exact three-letter month name matches, in any case; other words, such as weekday
      // names or GMT, are skipped.
      for (std::size_t m = 0; m < kMonths.size(); ++m) {
        if (same_letters(token, kMonths[m])) month = static_cast<int>(m) + 1;
      }
    }
  }
  // Minute and second are set together with the hour, so checking the hour covers them; the day is
  // checked only against 1 to 31.
  if (!day || !month || !year || !hour || *day < 1 || *day > 31) return std::nullopt;
  return days_since_epoch(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
}

}  // namespace

std::optional<ContentRange> parse_content_range(std::string_view value) {
  value = trim(value);
  // The unit must be "bytes" in any case, followed straight away by a space; further spaces go
  // with the trim below.
  if (value.size() < 6 || !same_letters(value.substr(0, 5), "bytes") || value[5] != ' ') {
    return std::nullopt;
  }
  value = trim(value.substr(6));
  const std::size_t slash = value.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view range = trim(value.substr(0, slash));
  const std::string_view total_text = trim(value.substr(slash + 1));
  ContentRange result;
  // A total of "*" leaves the total unknown.
  if (total_text != "*") {
    result.total = number(total_text);
    if (!result.total) return std::nullopt;
  }
  if (range == "*") {
    // A range that is no range says only what the total is.
    if (!result.total) return std::nullopt;
    return result;
  }
  const std::size_t dash = range.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  result.first = number(range.substr(0, dash));
  result.last = number(range.substr(dash + 1));
  if (!result.first || !result.last || *result.last < *result.first) return std::nullopt;
  // The last byte must lie below a known total: "bytes 0-499/500" is accepted, while "bytes
  // 0-500/500" is refused.
  if (result.total && *result.last >= *result.total) return std::nullopt;
  return result;
}

StatusStep step_for_status(int status_code) {
  // What the body itself is; the rest is the outcome table's.
  if (status_code == 200 || status_code == 206) return StatusStep::kBody;
  if (status_code == 416) return StatusStep::kSatisfied;
  const http::OutcomeKind kind = http::outcome_kind({.status_code = status_code});
  // Checked before worth_retrying, so an expired address is renewed rather than retried, whatever
  // that function says of its kind.
  if (kind == http::OutcomeKind::kExpired) return StatusStep::kRenew;
  if (http::worth_retrying(kind)) return StatusStep::kRetry;
  return StatusStep::kFinal;
}

// 300 and 304 are not treated as redirects here.
bool is_redirect(int status_code) {
  return status_code == 301 || status_code == 302 || status_code == 303 || status_code == 307 ||
         status_code == 308;
}

std::optional<std::string> redirect_target(std::string_view current, std::string_view location) {
  location = trim(location);
  const std::size_t current_colon = current.find("://");
  if (current_colon == std::string_view::npos || location.empty()) return std::nullopt;
  const std::string_view scheme = current.substr(0, current_colon);
  // The scheme, when the location has one: letters and the like before a colon that comes
  // before any '/', '?' or '#'.
  const std::size_t colon = location.find(':');
  const std::size_t delimiter = location.find_first_of("/?#");
  std::string target;
  if (colon != std::string_view::npos && colon > 0 &&
      (delimiter == std::string_view::npos || colon < delimiter)) {
    target = std::string(location);
  } else if (location.starts_with("//")) {
    target = std::string(scheme) + ":" + std::string(location);
  } else {
    const std::size_t path_start = current.find('/', current_colon + 3);
    const std::string_view origin = current.substr(0, path_start);
    // An address with no path resolves as if its path were "/".
    const std::string_view path_and_query =
        path_start == std::string_view::npos ? std::string_view("/") : current.substr(path_start);
    const std::string_view path = path_and_query.substr(0, path_and_query.find_first_of("?#"));
    if (location.starts_with('/')) {
      target = std::string(origin) + std::string(location);
    } else if (location.starts_with('?')) {
      target = std::string(origin) + std::string(path) + std::string(location);
    } else {
      target = std::string(origin) + std::string(path.substr(0, path.rfind('/') + 1)) +
               std::string(location);
    }
  }
  const std::size_t target_colon = target.find(':');
  const std::string_view target_scheme = std::string_view(target).substr(0, target_colon);
  const bool to_https = same_letters(target_scheme, "https");
  if (!to_https && !same_letters(target_scheme, "http")) return std::nullopt;
  // Refuses a scheme that is not followed by "://", such as "http:foo".
  if (!target.substr(target_colon).starts_with("://")) return std::nullopt;
  // Going from http to https is allowed, but not the other way.
  if (same_letters(scheme, "https") && !to_https) return std::nullopt;
  return target;
}

namespace {

// Scheme, host and port of an absolute address, lower case; the port spelled out.
std::string origin_of(std::string_view address) {
  const std::size_t colon = address.find("://");
  if (colon == std::string_view::npos) return {};
  std::string scheme(address.substr(0, colon));
  std::string_view authority = address.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // Drops user information before the last '@'. The port is taken from the last colon only when
  // that colon follows any closing bracket of an IPv6 host.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  const std::size_t bracket = authority.rfind(']');
  const std::size_t port_colon = authority.rfind(':');
  std::string host(authority);
  std::string port;
  if (port_colon != std::string_view::npos &&
      (bracket == std::string_view::npos || port_colon > bracket)) {
    host = std::string(authority.substr(0, port_colon));
    port = std::string(authority.substr(port_colon + 1));
  }
  for (std::string* part : {&scheme, &host}) {
    for (char& c : *part) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  if (port.empty()) port = scheme == "https" ? "443" : "80";
  return scheme + "://" + host + ":" + port;
}

}  // namespace

bool same_origin(std::string_view a, std::string_view b) {
  const std::string origin = origin_of(a);
  // An address without "://" has no origin and matches nothing, not even itself.
  return !origin.empty() && origin == origin_of(b);
}

std::optional<seconds> parse_retry_after(std::string_view value,
                                         std::chrono::system_clock::time_point now) {
  value = trim(value);
  if (value.empty()) return std::nullopt;
  if (std::all_of(value.begin(), value.end(), is_digit)) {
    // The value is all digits and not empty, so number gives nothing only on overflow.
    const std::optional<std::uint64_t> delay = number(value);
    // Anything too large for the clock is as good as for ever; the caller caps it anyway.
    constexpr std::uint64_t kLongest = std::uint64_t{1} << 40;
    // 2^40 seconds stays well within range after retry_wait converts it to milliseconds.
    return seconds(static_cast<std::int64_t>(std::min(delay.value_or(kLongest), kLongest)));
  }
  const std::optional<std::int64_t> at = parse_http_date(value);
  if (!at) return std::nullopt;
  // The cast truncates, so any fraction of a second in `now` is dropped before the difference is
  // taken.
  const std::int64_t now_seconds =
      std::chrono::duration_cast<seconds>(now.time_since_epoch()).count();
  return seconds(std::max<std::int64_t>(0, *at - now_seconds));
}

milliseconds retry_wait(int retry, milliseconds base, milliseconds cap,
                        std::optional<seconds> asked) {
  if (asked) {
    // The server's wait takes the place of the doubling but is still capped, and a zero wait is
    // kept.
    return std::min<milliseconds>(std::chrono::duration_cast<milliseconds>(*asked), cap);
  }
  milliseconds wait = base;
  // With base 1000 ms and cap 30000 ms, retry 1 waits 1000, retry 3 waits 4000, and retry 6
  // doubles to 32000 and is capped to 30000. Doubling stops once the cap is reached, so a large
  // retry count cannot overflow.
  for (int i = 1; i < retry && wait < cap; ++i) wait *= 2;
  return std::min(wait, cap);
}

}  // namespace torvane::download
