// SPDX-License-Identifier: MIT
#include "text/unescape_unicode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "text/codepage.h"
#include "text/com_init.h"
#include "text/pending_events.h"

namespace torvane::text {

namespace {

constexpr std::string_view kLineBreakPlaceholder = "{$}";
constexpr std::string_view kRightQuote = "\xA1\xAF";  // U+2019 in GBK

int hex_value(char16_t c) {
  if (c >= u'0' && c <= u'9') {
    return c - u'0';
  }
  if (c >= u'a' && c <= u'f') {
    return c - u'a' + 10;
  }
  if (c >= u'A' && c <= u'F') {
    return c - u'A' + 10;
  }
  return -1;
}

// Value of `count` hex digits at `at`, or -1 when any is missing or not a hex digit.
long hex_number(std::u16string_view text, std::size_t at, std::size_t count) {
  if (at > text.size() || text.size() - at < count) {
    return -1;
  }
  long value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int digit = hex_value(text[at + i]);
    if (digit < 0) {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

bool is_octal_digit(char16_t c) { return c >= u'0' && c <= u'7'; }

// Everything but a backslash, an apostrophe and a line terminator stands for itself in a
// literal; the ASCII cases come from a table because this test runs once per character.
constexpr std::array<bool, 128> make_plain_table() {
  std::array<bool, 128> table{};
  for (std::size_t c = 0; c < table.size(); ++c) {
    table[c] = c != '\\' && c != '\'' && c != '\n' && c != '\r';
  }
  return table;
}
constexpr std::array<bool, 128> kPlainAscii = make_plain_table();

bool is_plain(char16_t c) { return c < 128 ? kPlainAscii[c] : (c & 0xFFFE) != 0x2028; }

enum class LiteralRead { unchanged, changed, invalid };

// Reads the inside of a single-quoted string literal into `out`. Strictly, anything that would
// stop the literal from compiling makes it invalid; leniently, such characters stay as they
// stand. A body without escapes is its own value and is not copied. No escape is shorter than
// its value, so the value never outgrows the body.
LiteralRead read_literal(std::u16string_view body, bool lenient, std::u16string& out) {
  const std::size_t n = body.size();
  std::size_t i = 0;
  while (i < n && is_plain(body[i])) {
    ++i;
  }
  if (i == n) {
    return LiteralRead::unchanged;
  }
  out.resize(n);
  char16_t* w = out.data();
  std::memcpy(w, body.data(), i * sizeof(char16_t));
  w += i;
  while (i < n) {
    const char16_t c = body[i];
    if (is_plain(c)) {
      *w++ = c;
      ++i;
      continue;
    }
    if (c != u'\\' || i + 1 == n) {
      // A raw line break or quote ends the literal early; a final backslash would escape the
      // closing quote.
      if (!lenient) {
        return LiteralRead::invalid;
      }
      *w++ = c;
      ++i;
      continue;
    }
    const char16_t e = body[i + 1];
    i += 2;
    switch (e) {
      case u'b':
        *w++ = u'\b';
        break;
      case u't':
        *w++ = u'\t';
        break;
      case u'n':
        *w++ = u'\n';
        break;
      case u'v':
        *w++ = u'\v';
        break;
      case u'f':
        *w++ = u'\f';
        break;
      case u'r':
        *w++ = u'\r';
        break;
      case u'\r':  // a line continuation: the backslash and the line break give nothing
        if (i < n && body[i] == u'\n') {
          ++i;
        }
        break;
      case u'\n':
      case u'\u2028':
      case u'\u2029':
        break;
      case u'x':
      case u'u': {
        const std::size_t digits = e == u'x' ? 2 : 4;
        const long value = hex_number(body, i, digits);
        if (value < 0) {
          if (!lenient) {
            return LiteralRead::invalid;
          }
          *w++ = u'\\';  // the letter and what follows are read again as plain characters
          i -= 1;
          break;
        }
        *w++ = static_cast<char16_t>(value);
        i += digits;
        break;
      }
      default:
        if (is_octal_digit(e)) {
          // Legacy octal escapes, read as far as the value stays below 256.
          unsigned value = e - u'0';
          for (std::size_t more = e <= u'3' ? 2 : 1; more > 0 && i < n && is_octal_digit(body[i]);
               --more, ++i) {
            value = value * 8 + (body[i] - u'0');
          }
          *w++ = static_cast<char16_t>(value);
        } else {
          *w++ = e;  // any other character, \8 and \9 included, stands for itself
        }
        break;
    }
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
  return LiteralRead::changed;
}

// Protects the text inside a one-line, single-quoted literal: every CR LF becomes "{$}", a
// lone CR at the very start goes, every "\u" becomes "%u" and every apostrophe becomes the
// right single quotation mark. Matches start only where a character begins. None of these
// replacements can create or break another's match, so one pass gives what four would.
void prepare(std::string_view text, bool at_start, Text& out) {
  const std::size_t n = text.size();
  out.resize(2 * n);  // an apostrophe doubles, nothing grows more
  char* w = out.data();
  std::size_t i = (at_start && n > 0 && text[0] == '\r' && (n == 1 || text[1] != '\n')) ? 1 : 0;
  while (i < n) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      *w++ = c;
      if (i + 1 < n) {
        *w++ = text[i + 1];
      }
      i += 2;
    } else if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
      for (const char placeholder : kLineBreakPlaceholder) {
        *w++ = placeholder;
      }
      i += 2;
    } else if (c == '\\' && i + 1 < n && text[i + 1] == 'u') {
      *w++ = '%';
      *w++ = 'u';
      i += 2;
    } else if (c == '\'') {
      *w++ = kRightQuote[0];
      *w++ = kRightQuote[1];
      i += 1;
    } else {
      *w++ = c;
      i += 1;
    }
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
}

// Undoes the protection in place: every right single quotation mark becomes an apostrophe,
// then every "{$}" a CR LF. Both only shrink the text and neither creates the other.
void restore(Text& text) {
  const std::size_t n = text.size();
  char* const data = text.data();
  std::size_t write = 0;
  for (std::size_t read = 0; read < n;) {
    const auto c = static_cast<unsigned char>(data[read]);
    if (c >= 0x80) {
      if (read + 1 < n && c == 0xA1 && static_cast<unsigned char>(data[read + 1]) == 0xAF) {
        data[write++] = '\'';
      } else {
        data[write++] = data[read];
        if (read + 1 < n) {
          data[write++] = data[read + 1];
        }
      }
      read += 2;
    } else if (c == '{' &&
               text.compare(read, kLineBreakPlaceholder.size(), kLineBreakPlaceholder) == 0) {
      data[write++] = '\r';
      data[write++] = '\n';
      read += kLineBreakPlaceholder.size();
    } else {
      data[write++] = data[read++];
    }
  }
  text.resize(write);
}

// Long texts go through in pieces of about this size, so the working buffers stay small and
// the window gets a chance to draw between pieces.
constexpr std::size_t kPieceSize = 32 * 1024;
constexpr std::size_t kQuietBytes = 8;

// A byte that reads as itself at every step: not part of any escape, replacement, placeholder
// or two-byte character.
bool quiet_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x20 && b < 0x7F && c != '\\' && c != '%' && c != '\'' && c != '{' && c != '$' &&
         c != '}';
}

// A place to cut at or after `from`: the byte there and the eight before it are quiet. Every
// escape is at most six characters long and an unescape sequence looks five characters
// ahead, so nothing spans such a cut and the byte after it reads as a plain character.
std::size_t find_cut(std::string_view text, std::size_t from) {
  if (from >= text.size()) {
    return text.size();
  }
  std::size_t quiet = 0;
  for (std::size_t i = from > kQuietBytes ? from - kQuietBytes : 0; i < text.size(); ++i) {
    quiet = quiet_byte(text[i]) ? quiet + 1 : 0;
    if (quiet > kQuietBytes && i >= from) {
      return i;
    }
  }
  return text.size();
}

struct Steps {
  bool protect;   // the protection of the script route before reading, undone after
  bool lenient;   // read escapes leniently instead of failing
  bool unescape;  // apply ECMAScript unescape to the literal's value
};

// Drops every zero unit in place. Text ends at its first zero, so a zero escaped inside an
// answer would otherwise cut off everything after it.
void drop_zero_units(std::u16string& units) { std::erase(units, u'\0'); }

// Runs the chosen steps over `text` piece by piece and converts the result to GBK. Nothing when
// the literal does not compile. A decoded zero is dropped.
std::optional<Text> decode_in_pieces(std::string_view text, Steps steps) {
  Text out;
  out.reserve(text.size());  // no step makes the text longer overall
  Text prepared;
  std::u16string value;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = find_cut(text, pos + kPieceSize);
    std::string_view piece = text.substr(pos, end - pos);
    if (steps.protect) {
      prepare(piece, pos == 0, prepared);
      piece = prepared;
    }
    const std::u16string units = gbk_to_u16(piece);
    pos = end;
    const LiteralRead read = read_literal(units, steps.lenient, value);
    if (read == LiteralRead::invalid) {
      return std::nullopt;
    }
    const std::u16string_view literal = read == LiteralRead::unchanged ? units : value;
    std::u16string decoded = steps.unescape ? ecma_unescape(literal) : std::u16string(literal);
    drop_zero_units(decoded);
    Text converted = u16_to_ansi(decoded);
    if (steps.protect) {
      restore(converted);
    }
    out += converted;
    process_pending_events();
  }
  return out;
}

}  // namespace

std::optional<std::u16string> evaluate_single_quoted_literal(std::u16string_view body) {
  std::u16string value;
  switch (read_literal(body, false, value)) {
    case LiteralRead::unchanged:
      return std::u16string(body);
    case LiteralRead::changed:
      return value;
    case LiteralRead::invalid:
      break;
  }
  return std::nullopt;
}

std::u16string ecma_unescape(std::u16string_view text) {
  const std::size_t n = text.size();
  std::u16string out(n, u'\0');  // every sequence is longer than the unit it stands for
  char16_t* w = out.data();
  for (std::size_t i = 0; i < n;) {
    const char16_t c = text[i];
    if (c != u'%') {
      *w++ = c;
      ++i;
      continue;
    }
    long value = -1;
    if (i + 1 < n && text[i + 1] == u'u' && (value = hex_number(text, i + 2, 4)) >= 0) {
      *w++ = static_cast<char16_t>(value);
      i += 6;
    } else if ((value = hex_number(text, i + 1, 2)) >= 0) {
      *w++ = static_cast<char16_t>(value);
      i += 3;
    } else {
      *w++ = u'%';
      ++i;
    }
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
  return out;
}

Text percent_unescape(std::string_view prepared) {
  return decode_in_pieces(prepared, {.protect = false, .lenient = true, .unescape = true})
      .value_or(Text());
}

Text decode_js_string_escapes(std::string_view gbk) {
  if (gbk.find('\\') == std::string_view::npos) {
    return Text(gbk);
  }
  return decode_in_pieces(gbk, {.protect = false, .lenient = true, .unescape = false})
      .value_or(Text());
}

Text unescape_unicode(std::string_view text) {
  text = before_zero(text);
  if (text.empty()) {
    return {};
  }
  ComInit com;
  std::optional<Text> script =
      decode_in_pieces(text, {.protect = true, .lenient = false, .unescape = true});
  if (script && !script->empty()) {
    return std::move(*script);
  }
  // The fallback reads the same protected text leniently; it only runs when the script route
  // gave nothing, since otherwise its result would be thrown away.
  return decode_in_pieces(text, {.protect = true, .lenient = true, .unescape = true})
      .value_or(Text());
}

}  // namespace torvane::text
