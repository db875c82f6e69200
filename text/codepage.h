// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/text_types.h"

// Conversions between the system's GBK text, UTF-8 and UTF-16. Characters the target lacks
// become '?', one per character; invalid input never makes a conversion fail.
namespace torvane::text {

inline constexpr int kCodePageAnsi = 0;  // the system's ANSI code page, GBK here
inline constexpr int kCodePageGbk = 936;
inline constexpr int kCodePageUtf8 = 65001;

// UTF-16 buffers are code units, low byte first, with one zero code unit at the end.
Bytes ansi_to_utf16(std::string_view text, bool drop_terminator = false);
Text utf16_to_ansi(const Bytes& utf16);
Bytes text_to_utf16(std::string_view text, int code_page = kCodePageUtf8);
Text utf16_to_text(const Bytes& utf16, int code_page = kCodePageAnsi);
Text utf8_to_ansi(std::string_view utf8);

// The same conversions for the program's own edges (window, terminal, JSON), without the
// terminating zero unit.
std::u16string gbk_to_u16(std::string_view gbk);
Text u16_to_gbk(std::u16string_view utf16);
std::string gbk_to_utf8(std::string_view gbk);
// UTF-16 to UTF-8 for the wire; an unpaired surrogate becomes U+FFFD.
std::string u16_to_utf8(std::u16string_view utf16);
Text utf8_to_gbk(std::string_view utf8);

// `bytes` decoded from the character set that ICU knows by `name` (such as "utf-8" or "big5");
// nothing when no converter has that name.
std::optional<std::u16string> charset_to_u16(std::string_view bytes, std::string_view name);

// Decodes bytes in a character set as they come, piece by piece: what the end of a piece may
// still share with the next is kept back until that comes, so the pieces together give what
// `charset_to_u16` gives for all of them at once, and no piece needs the ones before it.
class CharsetDecoder {
 public:
  // Nothing when no converter has that name.
  static std::unique_ptr<CharsetDecoder> open(std::string_view name);
  virtual ~CharsetDecoder() = default;
  // Appends to `out` what `bytes` decode to as far as it is settled; `last` says that no bytes
  // follow, so everything kept back is decoded too.
  virtual void decode(std::string_view bytes, bool last, std::u16string& out) = 0;
};

// `utf16_to_ansi` on code units rather than a byte buffer: stops before the first zero unit.
Text u16_to_ansi(std::u16string_view utf16);

}  // namespace torvane::text
