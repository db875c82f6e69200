// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string_view>

#include "text/text_types.h"

namespace torvane::text {

// One regular-expression engine with the matches of its last search. Patterns and subjects are
// GBK text; matching runs on their UTF-16 form. Indices n and k count from 1. Construction and
// destruction raise and lower the calling thread's COM-style init counter.
class RegexObject {
 public:
  RegexObject();
  ~RegexObject();
  RegexObject(const RegexObject&) = delete;
  RegexObject& operator=(const RegexObject&) = delete;

  // Compiles `pattern` and searches `subject`. False when the pattern does not compile; a
  // subject without any match still gives true.
  bool execute(std::string_view pattern, std::string_view subject, bool case_sensitive = false,
               bool multi_line = true, bool global_match = true, bool expand_quotes = false);
  Text get_pattern() const;
  Text replace_matches(std::string_view replacement = {}) const;
  long match_count() const;
  Text match_text(long n) const;
  Text submatch_text(long n, long k) const;
  long submatch_count() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace torvane::text
