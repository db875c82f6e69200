// SPDX-License-Identifier: MIT
#include "text/regex_object.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/com_init.h"
#include "text/codepage.h"
#include "text/gbk_text.h"
#include "text/regex_search.h"
#include "text/text_between.h"

namespace torvane::text {

// Per-object engine state. The offsets in `matches` index UTF-16 units of `subject`. `has_engine`
// turns true on the first `execute` and stays true, even after a failed one.
struct RegexObject::State {
  bool has_engine = false;
  std::u16string pattern;
  std::u16string subject;
  std::optional<RegexMatches> matches;  // empty when the last execute failed

  std::size_t count() const { return matches ? matches->count() : 0; }
  std::size_t groups() const { return matches ? matches->groups : 0; }

  // Gives empty text for a group that took no part or for a reversed range; otherwise the UTF-16
  // slice is converted back to GBK.
  Text text_of(std::pair<std::uint32_t, std::uint32_t> range) const {
    if (range.first == RegexMatches::kUnset || range.second < range.first) {
      return {};
    }
    return u16_to_gbk(std::u16string_view(subject).substr(range.first, range.second - range.first));
  }
};

RegexObject::RegexObject() : state_(std::make_unique<State>()) { runtime::co_initialize(); }

// The state is destroyed before the init counter is lowered, so the engine's data goes away while
// the thread is still initialised.
RegexObject::~RegexObject() {
  state_.reset();
  runtime::co_uninitialize();
}

bool RegexObject::execute(std::string_view pattern, std::string_view subject, bool case_sensitive,
                          bool multi_line, bool global_match, bool expand_quotes) {
  State& s = *state_;
  // Clearing the matches first means a failed call leaves `match_count` at 0 and makes
  // `replace_matches` return empty text.
  s.matches.reset();
  s.has_engine = true;

  // Texts cross into the engine as UTF-16 read up to their first zero byte, as a COM string is.
  pattern = before_zero(pattern);
  const Text expanded =
      expand_quotes ? replace_all(pattern, kQuotePlaceholder, "\"") : Text(pattern);
  s.pattern = gbk_to_u16(expanded);
  s.subject = gbk_to_u16(before_zero(subject));
  // Offsets are 32-bit and `kUnset` marks a missing group, so a subject this long could yield an
  // offset equal to the marker; it is refused with false.
  if (s.subject.size() >= RegexMatches::kUnset) {
    return false;
  }
  s.matches = search_all(s.pattern, s.subject, {case_sensitive, multi_line, global_match});
  return s.matches.has_value();
}

Text RegexObject::get_pattern() const {
  return state_->has_engine ? u16_to_gbk(state_->pattern) : Text();
}

Text RegexObject::replace_matches(std::string_view replacement) const {
  const State& s = *state_;
  if (!s.matches) {
    return {};
  }
  const std::u16string with = gbk_to_u16(before_zero(replacement));
  const std::u16string_view subject = s.subject;
  const std::size_t groups = s.groups();
  std::u16string out;
  std::size_t copied = 0;
  // For each match, the text between the previous match's end and this match's start is copied,
  // then the replacement is expanded.
  for (std::size_t m = 0; m < s.count(); ++m) {
    const auto [begin, end] = s.matches->span(m, 0);
    out.append(subject.substr(copied, begin - copied));
    // Replacement patterns as script engines read them: $$, $&, $`, $' and $1 to $99.
    for (std::size_t i = 0; i < with.size(); ++i) {
      const char16_t c = with[i];
      const char16_t next = i + 1 < with.size() ? with[i + 1] : u'\0';
      // A "$" that is the last character is kept as is.
      if (c != u'$' || i + 1 >= with.size()) {
        out.push_back(c);
      } else if (next == u'$') {
        out.push_back(u'$');
        ++i;
      } else if (next == u'&') {
        out.append(subject.substr(begin, end - begin));
        ++i;
      } else if (next == u'`') {
        out.append(subject.substr(0, begin));
        ++i;
      } else if (next == u'\'') {
        out.append(subject.substr(end));
        ++i;
      } else if (next >= u'0' && next <= u'9') {
        // Two digits are taken only when they name an existing group. With 12 groups, "$12" gives
        // group 12. With 3 groups, "$12" gives group 1 followed by a literal "2". "$0" stays
        // literal.
        std::size_t number = next - u'0';
        std::size_t used = 1;
        if (i + 2 < with.size() && with[i + 2] >= u'0' && with[i + 2] <= u'9') {
          const std::size_t two = number * 10 + (with[i + 2] - u'0');
          if (two >= 1 && two <= groups) {
            number = two;
            used = 2;
          }
        }
        if (number >= 1 && number <= groups) {
          const auto [gb, ge] = s.matches->span(m, number);
          // A group that took no part in this match expands to nothing.
          if (gb != RegexMatches::kUnset) {
            out.append(subject.substr(gb, ge - gb));
          }
          i += used;
        } else {
          out.push_back(c);
        }
      } else {
        out.push_back(c);
      }
    }
    copied = end;
  }
  out.append(subject.substr(copied));
  return u16_to_gbk(out);
}

long RegexObject::match_count() const { return static_cast<long>(state_->count()); }

Text RegexObject::match_text(long n) const {
  // `n` counts from 1; anything outside 1 to `match_count` gives empty text.
  if (n < 1 || static_cast<unsigned long>(n) > state_->count()) {
    return {};
  }
  return state_->text_of(state_->matches->span(static_cast<std::size_t>(n - 1), 0));
}

Text RegexObject::submatch_text(long n, long k) const {
  const State& s = *state_;
  if (n < 1 || static_cast<unsigned long>(n) > s.count() || k < 1 ||
      static_cast<unsigned long>(k) > s.groups()) {
    return {};
  }
  return s.text_of(s.matches->span(static_cast<std::size_t>(n - 1), static_cast<std::size_t>(k)));
}

long RegexObject::submatch_count() const {
  // Reports 0 when there are no matches, even if the pattern has groups.
  return state_->count() == 0 ? 0 : static_cast<long>(state_->groups());
}

}  // namespace torvane::text
