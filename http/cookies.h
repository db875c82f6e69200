// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>
#include <vector>

#include "text/text_types.h"

// Cookie texts: name=value items joined by "; ". Spaces carry no meaning on input.
namespace torvane::http {

using text::Text;

// Merges `fresh` into `jar`: new values first, then the old cookies not sent again, without
// deleted ones and exact repeats. Writes both (`fresh` loses its spaces); returns a copy of
// the merged jar.
Text merge_cookies(Text& jar, Text& fresh);

// The text before the item's first '=', trimmed; the whole item, trimmed, without one.
Text cookie_name(std::string_view item);
bool has_cookie_named(const std::vector<Text>& items, std::string_view name);
// The pieces of `text` with repeats removed, joined by `separator` again.
Text unique_join(std::string_view text, std::string_view separator);
// 1-based position of the first element equal to `value`, or -1.
long find_in_list(const std::vector<Text>& list, std::string_view value);

}  // namespace torvane::http
