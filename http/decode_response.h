// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/codepage.h"
#include "text/regex_object.h"
#include "text/text_types.h"

namespace torvane::http {

// The character set that a <meta> declaration in the first 1024 bytes of `text` names, when
// the body is to be decoded from it: not for "gbk" or "gb2312" as written, which the text
// already is, nor for a name no converter knows.
std::optional<text::Text> charset_to_decode(std::string_view text, text::RegexObject& regex);

// A body decoded from a character set into GBK text, from bytes handed in piece by piece. The
// conversion runs in pieces too, for every character set, so neither the body nor its UTF-16
// form is needed whole at any time. The text ends at the first zero character decoded, and
// before the first character that would take it past `max_text` bytes.
class BodyDecoder {
 public:
  BodyDecoder(text::Text charset, std::size_t max_text);
  // Room for the text, when the body's size is known.
  void reserve(std::size_t body_size) { text_.reserve(std::min(body_size, max_text_)); }
  void add(std::string_view bytes);
  text::Text finish();

 private:
  void convert(std::string_view piece, bool last);
  void append_within_limit(std::string_view gbk);

  std::unique_ptr<text::CharsetDecoder> decoder_;  // null for a name no converter knows
  std::size_t max_text_;
  std::u16string units_;  // decoded units not yet converted: a first half waiting for its pair
  text::Text text_;
  bool ended_ = false;  // a zero character was decoded, or the text reached its limit
};

// The response text: `text` itself, or `body` decoded from the character set that a <meta>
// declaration in the first 1024 bytes of `text` names.
text::Text decode_response(const text::Bytes& body, std::string_view text,
                           text::RegexObject& regex);

}  // namespace torvane::http
