// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/regex_object.h"
#include "text/text_types.h"

namespace torvane::http {

// The character set that a <meta> declaration in the first 1024 bytes of `text` names, when
// the body is to be decoded from it: not for "gbk" or "gb2312" as written, which the text
// already is, nor for a name no converter knows.
std::optional<text::Text> charset_to_decode(std::string_view text, text::RegexObject& regex);

// A body decoded from a character set into GBK text, from bytes handed in piece by piece. The
// conversion runs in pieces too, cut where a character always begins, so neither the body nor
// its UTF-16 form is needed whole at any time; for a character set whose characters cannot be
// told apart that way, the body is gathered and converted whole. The text ends at the first
// zero character decoded.
class BodyDecoder {
 public:
  explicit BodyDecoder(text::Text charset);
  // Room for the text, when the body's size is known.
  void reserve(std::size_t body_size) { text_.reserve(body_size); }
  void add(std::string_view bytes);
  text::Text finish();

 private:
  void convert(std::string_view piece);
  bool starts_character(unsigned char byte) const;

  text::Text charset_;
  enum class Cuts { kNone, kUtf8, kBelowDigits } cuts_;
  std::string carry_;  // bytes after the last cut, waiting for the rest of their character
  text::Text text_;
  bool ended_ = false;  // a zero character was decoded
};

// The response text: `text` itself, or `body` decoded from the character set that a <meta>
// declaration in the first 1024 bytes of `text` names.
text::Text decode_response(const text::Bytes& body, std::string_view text,
                           text::RegexObject& regex);

}  // namespace torvane::http
