// SPDX-License-Identifier: MIT
#define PCRE2_CODE_UNIT_WIDTH 16
#include "text/regex_object.h"

#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/codepage.h"
#include "text/com_init.h"
#include "text/gbk_text.h"
#include "text/text_between.h"

namespace torvane::text {

namespace {

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct CompileContextFree {
  void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataFree>;
using CompileContext = std::unique_ptr<pcre2_compile_context, CompileContextFree>;

constexpr std::uint32_t kUnset = UINT32_MAX;

PCRE2_SPTR units(const std::u16string& text) { return reinterpret_cast<PCRE2_SPTR>(text.data()); }

// Script engines read a line break as one CR or one LF, each on its own, and their multiline
// "^" also matches after a break that ends the subject. PCRE2 treats CR LF as one break and
// needs a flag for the final one, so "^" and "$" become assertions on the unit before or after.
std::u16string with_script_line_anchors(std::u16string_view pattern) {
  std::u16string out;
  out.reserve(pattern.size() + 16);
  bool in_class = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    if (c == u'\\') {
      out.push_back(c);
      if (i + 1 < pattern.size()) {
        out.push_back(pattern[++i]);
      }
    } else if (in_class) {
      out.push_back(c);
      in_class = c != u']';
    } else if (c == u'[') {
      out.push_back(c);
      in_class = true;
      // A "]" right after "[" or "[^" closes an empty class, as in script engines.
      if (i + 1 < pattern.size() && pattern[i + 1] == u'^') {
        out.push_back(pattern[++i]);
      }
    } else if (c == u'^') {
      out.append(u"(?<![^\\n\\r])");
    } else if (c == u'$') {
      out.append(u"(?![^\\n\\r])");
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

struct RegexObject::State {
  bool has_engine = false;
  std::u16string pattern;
  bool global = true;
  Code code;  // empty when the pattern did not compile
  std::u16string subject;
  bool has_matches = false;
  // Start and end of each match and of each of its groups, `stride` offsets per match.
  std::vector<std::uint32_t> offsets;
  std::size_t stride = 2;

  std::size_t count() const { return offsets.size() / stride; }

  // Offsets of group `group` (0 = the whole match) of match `index`, both counted from 0.
  std::pair<std::uint32_t, std::uint32_t> span(std::size_t index, std::size_t group) const {
    const std::size_t at = index * stride + group * 2;
    return {offsets[at], offsets[at + 1]};
  }

  Text text_of(std::pair<std::uint32_t, std::uint32_t> range) const {
    if (range.first == kUnset || range.second < range.first) {
      return {};
    }
    return u16_to_gbk(std::u16string_view(subject).substr(range.first, range.second - range.first));
  }

  // Runs the compiled pattern over the subject; false when matching itself failed.
  bool collect_matches() {
    MatchData data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!data) {
      return false;
    }
    std::uint32_t groups = 0;
    pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &groups);
    stride = (static_cast<std::size_t>(groups) + 1) * 2;
    const std::size_t length = subject.size();
    std::size_t start = 0;
    while (start <= length) {
      const int rc = pcre2_match(code.get(), units(subject), length, start, 0, data.get(), nullptr);
      if (rc == PCRE2_ERROR_NOMATCH) {
        break;
      }
      if (rc < 0) {
        offsets.clear();
        return false;
      }
      const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
      for (std::size_t i = 0; i < stride; ++i) {
        const PCRE2_SIZE value = ovector[i];
        const bool group_set = i / 2 < static_cast<std::size_t>(rc);
        offsets.push_back(group_set && value != PCRE2_UNSET ? static_cast<std::uint32_t>(value)
                                                            : kUnset);
      }
      if (!global) {
        break;
      }
      // After an empty match the next search starts one unit further on, as script engines do.
      start = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
    }
    return true;
  }
};

RegexObject::RegexObject() : state_(std::make_unique<State>()) { co_initialize(); }

RegexObject::~RegexObject() {
  state_.reset();
  co_uninitialize();
}

bool RegexObject::execute(std::string_view pattern, std::string_view subject, bool case_sensitive,
                          bool multi_line, bool global_match, bool expand_quotes) {
  State& s = *state_;
  s.code.reset();
  s.offsets.clear();
  s.has_matches = false;
  s.has_engine = true;
  s.global = global_match;

  // Texts cross into the engine as UTF-16 read up to their first zero byte, as a COM string is.
  pattern = before_zero(pattern);
  const Text expanded =
      expand_quotes ? replace_all(pattern, kQuotePlaceholder, "\"") : Text(pattern);
  s.pattern = gbk_to_u16(expanded);
  const std::u16string compiled = multi_line ? with_script_line_anchors(s.pattern) : s.pattern;
  s.subject = gbk_to_u16(before_zero(subject));
  if (s.subject.size() >= kUnset) {
    return false;
  }

  // The script engine's flavour: \w and case folding stay ASCII, the dot stops at CR and LF,
  // "$" without Multiline means the very end, and \u / \x read hex escapes.
  std::uint32_t options = PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_ALLOW_EMPTY_CLASS |
                          PCRE2_NEVER_UTF | PCRE2_NEVER_UCP;
  if (!case_sensitive) {
    options |= PCRE2_CASELESS;
  }
  if (!multi_line) {
    options |= PCRE2_DOLLAR_ENDONLY;
  }
  CompileContext context(pcre2_compile_context_create(nullptr));
  if (!context) {
    return false;
  }
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANYCRLF);
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  s.code.reset(pcre2_compile(units(compiled), compiled.size(), options, &error, &error_offset,
                             context.get()));
  if (!s.code) {
    return false;
  }
  s.has_matches = s.collect_matches();
  return s.has_matches;
}

Text RegexObject::get_pattern() const {
  return state_->has_engine ? u16_to_gbk(state_->pattern) : Text();
}

Text RegexObject::replace_matches(std::string_view replacement) const {
  const State& s = *state_;
  if (!s.code || !s.has_matches) {
    return {};
  }
  const std::u16string with = gbk_to_u16(before_zero(replacement));
  const std::u16string_view subject = s.subject;
  const std::size_t groups = s.stride / 2 - 1;
  std::u16string out;
  std::size_t copied = 0;
  for (std::size_t m = 0; m < s.count(); ++m) {
    const auto [begin, end] = s.span(m, 0);
    out.append(subject.substr(copied, begin - copied));
    // Replacement patterns as script engines read them: $$, $&, $`, $' and $1 to $99.
    for (std::size_t i = 0; i < with.size(); ++i) {
      const char16_t c = with[i];
      const char16_t next = i + 1 < with.size() ? with[i + 1] : u'\0';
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
          const auto [gb, ge] = s.span(m, number);
          if (gb != kUnset) {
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
  if (n < 1 || static_cast<unsigned long>(n) > state_->count()) {
    return {};
  }
  return state_->text_of(state_->span(static_cast<std::size_t>(n - 1), 0));
}

Text RegexObject::submatch_text(long n, long k) const {
  const State& s = *state_;
  if (n < 1 || static_cast<unsigned long>(n) > s.count() || k < 1 ||
      static_cast<unsigned long>(k) > s.stride / 2 - 1) {
    return {};
  }
  return s.text_of(s.span(static_cast<std::size_t>(n - 1), static_cast<std::size_t>(k)));
}

long RegexObject::submatch_count() const {
  return state_->count() == 0 ? 0 : static_cast<long>(state_->stride / 2 - 1);
}

}  // namespace torvane::text
