// SPDX-License-Identifier: MIT
#include "http/cookies.h"

#include <string>
#include <unordered_set>

#include "text/gbk_text.h"

namespace torvane::http {
namespace {

using text::find_text;
using text::replace_all;
using text::split_text;
using text::trim_spaces;

constexpr std::string_view kFullWidthSpace = "\xA1\xA1";
constexpr std::string_view kDeletedSuffix = "=deleted";

Text without_spaces(std::string_view text) {
  return replace_all(replace_all(text, " ", ""), kFullWidthSpace, "");
}

// Removes `count` bytes from the end; a text not longer than that becomes empty.
void drop_last(Text& text, std::size_t count) {
  text.resize(text.size() > count ? text.size() - count : 0);
}

}  // namespace

Text cookie_name(std::string_view item) {
  const long equals = find_text(item, "=");
  if (equals < 1) return trim_spaces(item);
  return trim_spaces(item.substr(0, static_cast<std::size_t>(equals - 1)));
}

bool has_cookie_named(const std::vector<Text>& items, std::string_view name) {
  for (const Text& item : items) {
    if (cookie_name(item) == name) return true;
  }
  return false;
}

long find_in_list(const std::vector<Text>& list, std::string_view value) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == value) return static_cast<long>(i) + 1;
  }
  return -1;
}

Text unique_join(std::string_view text, std::string_view separator) {
  // A set of the pieces seen keeps this linear; the result is the same as searching the list.
  std::unordered_set<std::string_view> seen;
  const std::vector<Text> pieces = split_text(text, separator);
  Text result;
  for (const Text& piece : pieces) {
    if (seen.insert(piece).second) {
      result += piece;
      result += separator;
    }
  }
  drop_last(result, separator.size());
  return result;
}

Text merge_cookies(Text& jar, Text& fresh) {
  // Both are texts, so each ends at its first zero byte.
  jar = without_spaces(text::before_zero(jar));
  fresh = without_spaces(text::before_zero(fresh));
  std::vector<Text> merged = split_text(fresh, ";");
  const std::vector<Text> old_items = split_text(jar, ";");

  // Names present in the growing new list; an old item joins only under a name not seen yet,
  // so of several old items with one name only the first survives.
  std::unordered_set<Text> names;
  for (const Text& item : merged) names.insert(cookie_name(item));
  for (const Text& item : old_items) {
    if (names.insert(cookie_name(item)).second) merged.push_back(item);
  }

  Text result;
  for (const Text& item : merged) {
    if (std::string_view(item).ends_with(kDeletedSuffix)) continue;
    result += item;
    result += "; ";
  }
  drop_last(result, 2);
  jar = unique_join(result, "; ");
  return jar;
}

}  // namespace torvane::http
