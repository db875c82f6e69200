// SPDX-License-Identifier: MIT
#include "text/unescape_unicode.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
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

bool is_line_terminator(char16_t c) {
  return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
}

bool is_octal_digit(char16_t c) { return c >= u'0' && c <= u'7'; }

enum class LiteralRead { unchanged, changed, invalid };

bool is_plain(char16_t c) { return c != u'\\' && c != u'\'' && !is_line_terminator(c); }

// Reads the inside of a single-quoted string literal into `out`. Strictly, anything that would
// stop the literal from compiling makes it invalid; leniently, such characters stay as they
// stand. A body without escapes is its own value and is not copied.
LiteralRead read_literal(std::u16string_view body, bool lenient, std::u16string& out) {
  const std::size_t n = body.size();
  std::size_t i = 0;
  while (i < n && is_plain(body[i])) {
    ++i;
  }
  if (i == n) {
    return LiteralRead::unchanged;
  }
  out.reserve(body.size());
  out.assign(body.substr(0, i));
  while (i < n) {
    std::size_t run = i;
    while (run < n && is_plain(body[run])) {
      ++run;
    }
    out.append(body.substr(i, run - i));
    i = run;
    if (i == n) {
      break;
    }
    if (body[i] != u'\\') {  // a raw line break or quote ends the literal too early
      if (!lenient) {
        return LiteralRead::invalid;
      }
      out.push_back(body[i++]);
      continue;
    }
    if (i + 1 == n) {  // the final backslash would escape the closing quote
      if (!lenient) {
        return LiteralRead::invalid;
      }
      out.push_back(u'\\');
      break;
    }
    const char16_t e = body[i + 1];
    switch (e) {
      case u'b':
        out.push_back(u'\b');
        i += 2;
        break;
      case u't':
        out.push_back(u'\t');
        i += 2;
        break;
      case u'n':
        out.push_back(u'\n');
        i += 2;
        break;
      case u'v':
        out.push_back(u'\v');
        i += 2;
        break;
      case u'f':
        out.push_back(u'\f');
        i += 2;
        break;
      case u'r':
        out.push_back(u'\r');
        i += 2;
        break;
      case u'\r':  // a line continuation: the backslash and the line break give nothing
        i += (i + 2 < n && body[i + 2] == u'\n') ? 3 : 2;
        break;
      case u'\n':
      case u'\u2028':
      case u'\u2029':
        i += 2;
        break;
      case u'x':
      case u'u': {
        const std::size_t digits = e == u'x' ? 2 : 4;
        const long value = hex_number(body, i + 2, digits);
        if (value < 0) {
          if (!lenient) {
            return LiteralRead::invalid;
          }
          out.push_back(u'\\');  // the rest follows as plain characters
          i += 1;
          break;
        }
        out.push_back(static_cast<char16_t>(value));
        i += 2 + digits;
        break;
      }
      default:
        if (is_octal_digit(e)) {
          // Legacy octal escapes, read as far as the value stays below 256.
          unsigned value = e - u'0';
          std::size_t j = i + 2;
          std::size_t more = e <= u'3' ? 2 : 1;
          while (more > 0 && j < n && is_octal_digit(body[j])) {
            value = value * 8 + (body[j] - u'0');
            ++j;
            --more;
          }
          out.push_back(static_cast<char16_t>(value));
          i = j;
        } else {
          out.push_back(e);  // any other character, \8 and \9 included, stands for itself
          i += 2;
        }
        break;
    }
  }
  return LiteralRead::changed;
}

// The lenient reading never fails; a body without escapes is given back as it is.
std::u16string read_leniently(std::u16string body) {
  std::u16string out;
  return read_literal(body, true, out) == LiteralRead::unchanged ? body : out;
}

// Eight bytes at once: true when none of them is a high byte or one of `specials`.
bool plain_word(const char* p, std::initializer_list<unsigned char> specials) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  if ((word & kHighs) != 0) {
    return false;
  }
  for (const unsigned char special : specials) {
    const std::uint64_t x = word ^ (kOnes * special);
    if (((x - kOnes) & ~x & kHighs) != 0) {
      return false;
    }
  }
  return true;
}

// Steps that protect the text inside a one-line, single-quoted literal, in one pass: every
// CR LF becomes "{$}", a lone CR at the very start goes, every "\u" becomes "%u" and every
// apostrophe becomes the right single quotation mark. Matches start only where a character
// begins; none of the replacements can create or break another match, so one pass gives the
// same text as four.
Text prepare(std::string_view text) {
  Text out;
  out.reserve(text.size() + text.size() / 8 + 16);
  const std::size_t n = text.size();
  std::size_t i = (n > 0 && text[0] == '\r' && (n == 1 || text[1] != '\n')) ? 1 : 0;
  while (i < n) {
    if (n - i >= 8 && plain_word(text.data() + i, {'\r', '\\', '\''})) {
      out.append(text.data() + i, 8);
      i += 8;
      continue;
    }
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      const std::size_t width = i + 1 < n ? 2 : 1;
      out.append(text.data() + i, width);
      i += width;
    } else if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
      out.append(kLineBreakPlaceholder);
      i += 2;
    } else if (c == '\\' && i + 1 < n && text[i + 1] == 'u') {
      out.append("%u");
      i += 2;
    } else if (c == '\'') {
      out.append(kRightQuote);
      i += 1;
    } else {
      out.push_back(c);
      i += 1;
    }
  }
  return out;
}

// Undoes the protection in place: every right single quotation mark becomes an apostrophe,
// then every "{$}" a CR LF. Both only shrink the text and neither creates the other.
void restore(Text& text) {
  const std::size_t n = text.size();
  std::size_t read = 0;
  std::size_t write = 0;
  while (read < n) {
    if (n - read >= 8 && plain_word(text.data() + read, {'{'})) {
      std::memmove(text.data() + write, text.data() + read, 8);
      read += 8;
      write += 8;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[read]);
    if (c >= 0x80) {
      if (read + 1 < n && c == 0xA1 && static_cast<unsigned char>(text[read + 1]) == 0xAF) {
        text[write++] = '\'';
      } else {
        text[write++] = text[read];
        if (read + 1 < n) {
          text[write++] = text[read + 1];
        }
      }
      read += 2;
    } else if (text.compare(read, kLineBreakPlaceholder.size(), kLineBreakPlaceholder) == 0) {
      text[write++] = '\r';
      text[write++] = '\n';
      read += kLineBreakPlaceholder.size();
    } else {
      text[write++] = text[read++];
    }
  }
  text.resize(write);
}

// The prepared text goes through in pieces of about this size, so the buffers stay small and
// the window gets a chance to draw between pieces.
constexpr std::size_t kPieceSize = 64 * 1024;
constexpr std::size_t kQuietBytes = 16;

bool quiet_byte(char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\\' && c != '%'; }

// A place to cut at or after `from`: the byte there and the 16 before it are ASCII without a
// backslash or percent sign, so no character, escape or unescape sequence spans the cut and
// the byte after the cut reads as a plain character.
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

// Reads the prepared text as a literal (strictly or leniently), applies ECMAScript unescape
// and converts to GBK, piece by piece. Nothing when the literal does not compile.
std::optional<Text> decode_prepared(std::string_view prepared, bool lenient) {
  Text out;
  out.reserve(prepared.size());
  std::u16string value;
  bool ended = false;  // a decoded zero ends the text; the literal must still compile whole
  for (std::size_t pos = 0; pos < prepared.size();) {
    const std::size_t end = find_cut(prepared, pos + kPieceSize);
    const std::u16string units = gbk_to_u16(prepared.substr(pos, end - pos));
    pos = end;
    const LiteralRead read = read_literal(units, lenient, value);
    if (read == LiteralRead::invalid) {
      return std::nullopt;
    }
    if (!ended) {
      const std::u16string plain = ecma_unescape(read == LiteralRead::unchanged ? units : value);
      ended = plain.find(u'\0') != std::u16string::npos;
      out += u16_to_ansi(plain);
    }
    if (ended && lenient) {
      break;
    }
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
  std::u16string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t percent = text.find(u'%', i);
    if (percent == std::u16string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, percent - i));
    i = percent;
    long value = -1;
    if (i + 1 < n && text[i + 1] == u'u') {
      value = hex_number(text, i + 2, 4);
      if (value >= 0) {
        out.push_back(static_cast<char16_t>(value));
        i += 6;
        continue;
      }
    }
    value = hex_number(text, i + 1, 2);
    if (value >= 0) {
      out.push_back(static_cast<char16_t>(value));
      i += 3;
    } else {
      out.push_back(u'%');
      i += 1;
    }
  }
  return out;
}

Text percent_unescape(std::string_view prepared) {
  return decode_prepared(prepared, true).value_or(Text());
}

Text decode_js_string_escapes(std::string_view gbk) {
  if (gbk.find('\\') == std::string_view::npos) {
    return Text(gbk);
  }
  return u16_to_ansi(read_leniently(gbk_to_u16(gbk)));
}

Text unescape_unicode(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  if (text.empty()) {
    return {};
  }
  const Text prepared = prepare(text);
  Text result;
  {
    ComInit com;
    std::optional<Text> script = decode_prepared(prepared, false);
    // The fallback gives what the script would have given, so it only runs when needed.
    result = script && !script->empty() ? std::move(*script) : percent_unescape(prepared);
  }
  restore(result);
  return result;
}

}  // namespace torvane::text
