// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "text/regex_object.h"
#include "text/text_types.h"

namespace torvane::http {

// The response text: `text` itself, or `body` decoded from the character set that a <meta>
// declaration in the first 1024 bytes of `text` names.
text::Text decode_response(const text::Bytes& body, std::string_view text,
                           text::RegexObject& regex);

// The same, replacing `text` in place, so a large body is not copied when nothing is declared.
// `body` may view the bytes of `text` itself.
void decode_response_in_place(std::string_view body, text::Text& text, text::RegexObject& regex);

}  // namespace torvane::http
