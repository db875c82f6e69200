// SPDX-License-Identifier: MIT
// The regular-expression engine on the C++ library's ECMAScript grammar, over UTF-16 units held
// as wchar_t. Its matcher recurses once per character it consumes, so callers keep subjects
// short (a page's first kilobyte, an address box's text).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <locale>
#include <regex>
#include <string>

#include "text/regex_search.h"

namespace torvane::text {

namespace {

// Character classes and case folding as the script engine has them: ASCII only. A character
// from 0x80 up belongs to no class (\w, \d, \s, [[:alpha:]]) and has no other case.
class AsciiCtype final : public std::ctype<wchar_t> {
 protected:
  bool do_is(mask m, char_type c) const override {
    return c < 0x80 && std::ctype<wchar_t>::do_is(m, c);
  }
  const char_type* do_is(const char_type* low, const char_type* high, mask* masks) const override {
    std::ctype<wchar_t>::do_is(low, high, masks);
    for (const char_type* c = low; c < high; ++c, ++masks) {
      if (*c >= 0x80) *masks = 0;
    }
    return high;
  }
  const char_type* do_scan_is(mask m, const char_type* low, const char_type* high) const override {
    while (low < high && !do_is(m, *low)) ++low;
    return low;
  }
  const char_type* do_scan_not(mask m, const char_type* low, const char_type* high) const override {
    while (low < high && do_is(m, *low)) ++low;
    return low;
  }
  char_type do_toupper(char_type c) const override {
    return (c >= L'a' && c <= L'z') ? static_cast<char_type>(c - L'a' + L'A') : c;
  }
  const char_type* do_toupper(char_type* low, const char_type* high) const override {
    for (; low < high; ++low) *low = do_toupper(*low);
    return high;
  }
  char_type do_tolower(char_type c) const override {
    return (c >= L'A' && c <= L'Z') ? static_cast<char_type>(c - L'A' + L'a') : c;
  }
  const char_type* do_tolower(char_type* low, const char_type* high) const override {
    for (; low < high; ++low) *low = do_tolower(*low);
    return high;
  }
};

const std::locale& ascii_locale() {
  static const std::locale locale(std::locale::classic(), new AsciiCtype);
  return locale;
}

std::wstring wide(std::u16string_view units) { return std::wstring(units.begin(), units.end()); }

}  // namespace

std::optional<RegexMatches> search_all(std::u16string_view pattern, std::u16string_view subject,
                                       RegexFlags flags) {
  try {
    std::wregex regex;
    regex.imbue(ascii_locale());
    auto syntax = std::regex_constants::ECMAScript;
    if (!flags.case_sensitive) syntax |= std::regex_constants::icase;
    if (flags.multi_line) syntax |= std::regex_constants::multiline;
    regex.assign(wide(pattern), syntax);

    RegexMatches matches;
    matches.groups = regex.mark_count();
    const std::wstring text = wide(subject);
    const auto begin = text.begin();
    std::size_t start = 0;
    std::wsmatch found;
    while (start <= text.size()) {
      // Past the start the character before is there to look at, for "^" and "\b".
      const auto where =
          start == 0 ? std::regex_constants::match_default : std::regex_constants::match_prev_avail;
      if (!std::regex_search(begin + static_cast<std::ptrdiff_t>(start), text.end(), found, regex,
                             where)) {
        break;
      }
      for (std::size_t group = 0; group <= matches.groups; ++group) {
        const auto& part = found[group];
        const bool took_part = part.matched || group == 0;
        matches.offsets.push_back(took_part ? static_cast<std::uint32_t>(part.first - begin)
                                            : RegexMatches::kUnset);
        matches.offsets.push_back(took_part ? static_cast<std::uint32_t>(part.second - begin)
                                            : RegexMatches::kUnset);
      }
      if (!flags.global) break;
      const auto [match_begin, match_end] = matches.span(matches.count() - 1, 0);
      start = match_end > match_begin ? match_end : match_end + 1;
    }
    return matches;
  } catch (const std::exception&) {
    // An invalid pattern, or a search the library gave up on.
    return std::nullopt;
  }
}

}  // namespace torvane::text
