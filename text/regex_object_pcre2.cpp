// SPDX-License-Identifier: MIT
// The regular-expression engine on PCRE2, over UTF-16 code units.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "text/regex_search.h"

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

PCRE2_SPTR units(std::u16string_view text) { return reinterpret_cast<PCRE2_SPTR>(text.data()); }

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

// Runs the compiled pattern over the subject; nothing when matching itself failed.
std::optional<RegexMatches> collect_matches(const pcre2_code* code, std::u16string_view subject,
                                            bool global) {
  MatchData data(pcre2_match_data_create_from_pattern(code, nullptr));
  if (!data) {
    return std::nullopt;
  }
  RegexMatches matches;
  std::uint32_t groups = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
  matches.groups = groups;
  const std::size_t stride = matches.stride();
  const std::size_t length = subject.size();
  std::size_t start = 0;
  while (start <= length) {
    const int rc = pcre2_match(code, units(subject), length, start, 0, data.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) {
      break;
    }
    if (rc < 0) {
      return std::nullopt;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    for (std::size_t i = 0; i < stride; ++i) {
      const PCRE2_SIZE value = ovector[i];
      const bool group_set = i / 2 < static_cast<std::size_t>(rc);
      matches.offsets.push_back(group_set && value != PCRE2_UNSET
                                    ? static_cast<std::uint32_t>(value)
                                    : RegexMatches::kUnset);
    }
    if (!global) {
      break;
    }
    start = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
  }
  return matches;
}

}  // namespace

std::optional<RegexMatches> search_all(std::u16string_view pattern, std::u16string_view subject,
                                       RegexFlags flags) {
  // The script engine's flavour: \w and case folding stay ASCII, the dot stops at CR and LF,
  // "$" without Multiline means the very end, and \u / \x read hex escapes.
  std::uint32_t options = PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_ALLOW_EMPTY_CLASS |
                          PCRE2_NEVER_UTF | PCRE2_NEVER_UCP;
  if (!flags.case_sensitive) {
    options |= PCRE2_CASELESS;
  }
  if (!flags.multi_line) {
    options |= PCRE2_DOLLAR_ENDONLY;
  }
  CompileContext context(pcre2_compile_context_create(nullptr));
  if (!context) {
    return std::nullopt;
  }
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANYCRLF);
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  const std::u16string compiled =
      flags.multi_line ? with_script_line_anchors(pattern) : std::u16string(pattern);
  const Code code(pcre2_compile(units(compiled), compiled.size(), options, &error, &error_offset,
                                context.get()));
  if (!code) {
    return std::nullopt;
  }
  return collect_matches(code.get(), subject, flags.global);
}

}  // namespace torvane::text
