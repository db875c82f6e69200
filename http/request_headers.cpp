// SPDX-License-Identifier: MIT
#include "http/request_headers.h"

#include "text/gbk_text.h"

namespace torvane::http {
namespace {

// A default line is added only when `search` does not occur in the block; `ignore_case` chooses
// how that search compares letters.
struct DefaultHeader {
  std::string_view search;
  bool ignore_case;
  std::string_view line;
};

constexpr DefaultHeader kDefaults[] = {
    {"User-Agent: ", true,
     "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n"},
    {"Accept: ", true, "Accept: text/html, application/xhtml+xml, */*\r\n"},
    {"Accept-Encoding: ", true, "Accept-Encoding: gbk, GB2312\r\n"},
    {"Accept-Language: ", true, "Accept-Language: zh-cn\r\n"},
    // Searched with exact case: a lower-case content-type line still gets the default one.
    {"Content-Type:", false, "Content-Type: application/x-www-form-urlencoded\r\n"},
    {"Cache-Control: ", true, "Cache-Control: no-cache\r\n"},
};

// Only spaces and tabs are trimmed, from both ends.
std::string_view strip(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A line without a colon yields its whole trimmed text as the name.
std::string_view name_of(std::string_view line) { return strip(line.substr(0, line.find(':'))); }

}  // namespace

text::Text build_header_block(std::string_view extra_headers, const text::Text* cookie_jar) {
  text::Text block(text::before_zero(extra_headers));
  // The caller's lines get a closing CRLF so the first default line starts on a line of its own.
  if (!block.empty()) block += "\r\n";
  for (const DefaultHeader& header : kDefaults) {
    // A find result below 1 is taken as absent. The search text includes the space after the
    // colon, so a caller's "User-Agent:x" written without it does not hold back the default line.
    if (text::find_text(block, header.search, 1, header.ignore_case) < 1) block += header.line;
  }
  const std::string_view jar = cookie_jar ? text::before_zero(*cookie_jar) : std::string_view();
  // The jar is used only when non-empty and no "Cookie: " line is in the block yet, so a caller's
  // own Cookie line wins.
  if (!jar.empty() && text::find_text(block, "Cookie: ", 1, true) < 1) {
    block += "Cookie: ";
    block += jar;
    block += "\r\n";
  }
  return block;
}

bool has_clean_lines(std::string_view block) {
  for (std::size_t i = 0; i < block.size(); ++i) {
    const char c = block[i];
    // A CR directly followed by LF is a line end and both are skipped: "a: 1\r\nb: 2" passes, "a:
    // 1\nb: 2" fails.
    if (c == '\r' && i + 1 < block.size() && block[i + 1] == '\n') {
      ++i;  // a line's end
    } else if (c == '\r' || c == '\n' || c == '\0') {
      return false;
    }
  }
  return true;
}

bool HeaderLines::add_or_replace(std::string_view block) {
  if (!has_clean_lines(block)) return false;
  std::vector<std::string_view> parsed;
  // This first pass only checks and collects, so a bad line anywhere returns false before `lines_`
  // is touched.
  while (!block.empty()) {
    const std::size_t end = block.find("\r\n");
    const std::string_view line = block.substr(0, end);
    block = end == std::string_view::npos ? std::string_view() : block.substr(end + 2);
    // Empty lines, as from a trailing or doubled CRLF, are skipped.
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || name_of(line).empty()) return false;
    parsed.push_back(line);
  }
  for (const std::string_view line : parsed) {
    const std::string_view name = name_of(line);
    // The colon is known to be present from the first pass; "X-Foo:" or "X-Foo:   " has an empty
    // value and removes X-Foo.
    const bool remove = strip(line.substr(line.find(':') + 1)).empty();
    auto it = lines_.begin();
    while (it != lines_.end() && !text::equals_ignoring_case(name_of(*it), name)) ++it;
    if (remove) {
      if (it != lines_.end()) lines_.erase(it);
    } else if (it != lines_.end()) {
      *it = std::string(line);
    } else {
      lines_.emplace_back(line);
    }
  }
  return true;
}

bool HeaderLines::contains(std::string_view name) const {
  for (const std::string& line : lines_) {
    if (text::equals_ignoring_case(name_of(line), name)) return true;
  }
  return false;
}

}  // namespace torvane::http
