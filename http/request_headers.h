// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_types.h"

namespace torvane::http {

// The header block web_request adds to a request: the caller's lines first, then each
// default line whose search text the block does not hold yet, then the cookie jar. Both texts
// end at their first zero byte.
text::Text build_header_block(std::string_view extra_headers, const text::Text* cookie_jar);

// True when the CRLF-separated lines of `block` hold no CR, LF or zero byte of their own, so
// no line can end early on the wire and smuggle in another.
bool has_clean_lines(std::string_view block);

// Request header lines in the order they were added; a line whose name is already present
// replaces that line where it stands, one with an empty value removes it.
class HeaderLines {
 public:
  // Adds the lines of a CRLF-separated block; false, and nothing added, when a line is not
  // of the form "Name: value" or holds a CR, LF or zero byte of its own.
  [[nodiscard]] bool add_or_replace(std::string_view block);
  bool contains(std::string_view name) const;
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace torvane::http
