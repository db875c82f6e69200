// SPDX-License-Identifier: MIT
#include "http/cookies_txt.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "text/codepage.h"

namespace torvane::http {
namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kFieldCount = 7;

std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

std::optional<bool> read_flag(std::string_view field) {
  if (field == "TRUE" || field == "true") return true;
  if (field == "FALSE" || field == "false") return false;
  return std::nullopt;
}

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool blank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whole Unix seconds, or seconds with a fraction as browsers keep them ("1900000000.5"), which
// is dropped. A time within the first second is 1, not 0: it has long passed, while 0 would
// mean a session cookie.
std::optional<std::int64_t> read_expiry(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view("0") : text.substr(dot + 1);
  if (!all_digits(whole) || !all_digits(fraction)) return std::nullopt;
  std::int64_t seconds = 0;
  const auto [end, failure] = std::from_chars(whole.data(), whole.data() + whole.size(), seconds);
  if (failure != std::errc() || end != whole.data() + whole.size()) return std::nullopt;
  if (seconds == 0 && fraction.find_first_not_of('0') != std::string_view::npos) return 1;
  return seconds;
}

// One cookie line, the "#HttpOnly_" prefix already taken off; the error says what is wrong.
std::optional<StoredCookie> read_line(std::string_view line, std::string& error) {
  std::vector<std::string_view> fields = split_tabs(line);
  // An exporter that trims its lines drops the TAB before an empty value.
  if (fields.size() == kFieldCount - 1) fields.emplace_back();
  if (fields.size() != kFieldCount) {
    error = "expected 7 TAB-separated fields (6 when the value is empty), found " +
            std::to_string(fields.size());
    return std::nullopt;
  }
  StoredCookie cookie;
  std::string_view domain = fields[0];
  if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
  if (domain.empty() || domain.find_first_of(" /") != std::string_view::npos) {
    error = "bad domain '" + std::string(fields[0]) + "'";
    return std::nullopt;
  }
  cookie.domain = lower_ascii(domain);
  const std::optional<bool> subdomains = read_flag(fields[1]);
  if (!subdomains) {
    error = "the second field must be TRUE or FALSE, not '" + std::string(fields[1]) + "'";
    return std::nullopt;
  }
  cookie.include_subdomains = *subdomains;
  if (fields[2].empty() || fields[2].front() != '/') {
    error = "the path must start with '/', not '" + std::string(fields[2]) + "'";
    return std::nullopt;
  }
  cookie.path = fields[2];
  const std::optional<bool> secure = read_flag(fields[3]);
  if (!secure) {
    error = "the fourth field must be TRUE or FALSE, not '" + std::string(fields[3]) + "'";
    return std::nullopt;
  }
  cookie.secure = *secure;
  const std::optional<std::int64_t> expires = read_expiry(fields[4]);
  if (!expires) {
    error = "the expiry must be Unix seconds (0 for a session cookie), not '" +
            std::string(fields[4]) + "'";
    return std::nullopt;
  }
  cookie.expires = *expires;
  if (fields[5].empty()) {
    error = "the cookie has no name";
    return std::nullopt;
  }
  // A name or value with ';' or a line break would split the Cookie header it goes into.
  for (const std::string_view part : {fields[5], fields[6]}) {
    if (part.find_first_of(";\r\n") != std::string_view::npos ||
        part.find('\0') != std::string_view::npos) {
      error = "a name or value holds ';', a line break or a zero byte";
      return std::nullopt;
    }
  }
  if (fields[5].find('=') != std::string_view::npos) {
    error = "the cookie name holds '='";
    return std::nullopt;
  }
  cookie.name = text::utf8_to_gbk(fields[5]);
  cookie.value = text::utf8_to_gbk(fields[6]);
  return cookie;
}

}  // namespace

CookiesTxt read_cookies_txt(std::string_view content) {
  CookiesTxt result;
  if (content.starts_with(kByteOrderMark)) content.remove_prefix(kByteOrderMark.size());
  int number = 0;
  while (!content.empty()) {
    ++number;
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with(kHttpOnlyPrefix)) {
      line.remove_prefix(kHttpOnlyPrefix.size());
    } else if (line.starts_with("#") || blank(line)) {
      continue;
    }
    std::optional<StoredCookie> cookie = read_line(line, result.error);
    if (!cookie) {
      result.error_line = number;
      result.cookies.clear();
      return result;
    }
    result.cookies.push_back(std::move(*cookie));
  }
  return result;
}

std::optional<std::string> write_cookies_txt(const std::vector<StoredCookie>& cookies) {
  std::string content = "# Netscape HTTP Cookie File\n";
  std::string error;
  for (const StoredCookie& cookie : cookies) {
    // A '#' first would make the line a comment.
    if (cookie.domain.starts_with('#')) return std::nullopt;
    std::string line = cookie.include_subdomains ? "." + cookie.domain : cookie.domain;
    line += cookie.include_subdomains ? "\tTRUE\t" : "\tFALSE\t";
    line += cookie.path;
    line += cookie.secure ? "\tTRUE\t" : "\tFALSE\t";
    line += std::to_string(cookie.expires) + "\t" + text::gbk_to_utf8(cookie.name) + "\t" +
            text::gbk_to_utf8(cookie.value);
    // Whatever the line would not give back exactly (a TAB in a field, a domain in capitals, a
    // name with no UTF-8 form) is refused rather than stored changed.
    if (read_line(line, error) != cookie) return std::nullopt;
    content += line;
    content += '\n';
  }
  return content;
}

}  // namespace torvane::http
