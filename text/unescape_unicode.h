// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/text_types.h"

namespace torvane::text {

// Decodes the \uXXXX and %XX / %uXXXX escapes of a server answer into GBK text.
Text unescape_unicode(std::string_view text);

// The fallback decoder, given the prepared text: reads backslash escapes leniently, then
// decodes %uXXXX and %XX as ECMAScript unescape does.
Text percent_unescape(std::string_view prepared);

// The value of a single-quoted ECMAScript string literal whose body (without the quotes) is
// `body`; nothing when the literal would not compile.
std::optional<std::u16string> evaluate_single_quoted_literal(std::u16string_view body);

// ECMAScript unescape: %uXXXX and %XX become code units, everything else stays.
std::u16string ecma_unescape(std::u16string_view text);

// Decodes the backslash escapes of the inside of a JavaScript string (\/, \\, \", \uXXXX, ...)
// leniently: an escape that does not parse stays as it stands. GBK in, GBK out.
Text decode_js_string_escapes(std::string_view gbk);

}  // namespace torvane::text
