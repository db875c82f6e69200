// SPDX-License-Identifier: MIT
#include "text/unescape_unicode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "runtime/com_init.h"
#include "runtime/pending_events.h"
#include "text/codepage.h"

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

// Reads the inside of a single-quoted string literal, appending its value to `out`. Strictly,
// anything that would stop the literal from compiling makes it invalid (nothing is given);
// leniently, such characters stay as they stand. When `more` is true the body goes on after
// `body`, so an escape that its end may cut short is left unread. Gives the number of units
// read.
std::optional<std::size_t> read_literal(std::u16string_view body, bool lenient, bool more,
                                        std::u16string& out) {
  const std::size_t n = body.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t plain = i;
    while (plain < n && is_plain(body[plain])) {
      ++plain;
    }
    out.append(body.substr(i, plain - i));
    i = plain;
    if (i == n) {
      break;
    }
    const char16_t c = body[i];
    if (c != u'\\' || i + 1 == n) {
      if (c == u'\\' && more) {
        break;  // the escaped character comes with the next stretch
      }
      // A raw line break or quote ends the literal early; a final backslash would escape the
      // closing quote.
      if (!lenient) {
        return std::nullopt;
      }
      out.push_back(c);
      ++i;
      continue;
    }
    const char16_t e = body[i + 1];
    // The longest escapes: \xHH, \uHHHH, three octal digits, and a backslash before CR LF.
    const std::size_t longest = e == u'u' ? 6 : (e == u'x' || is_octal_digit(e)) ? 4 : 3;
    if (more && n - i < longest && (e == u'u' || e == u'x' || is_octal_digit(e) || e == u'\r')) {
      break;
    }
    i += 2;
    switch (e) {
      case u'b':
        out.push_back(u'\b');
        break;
      case u't':
        out.push_back(u'\t');
        break;
      case u'n':
        out.push_back(u'\n');
        break;
      case u'v':
        out.push_back(u'\v');
        break;
      case u'f':
        out.push_back(u'\f');
        break;
      case u'r':
        out.push_back(u'\r');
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
            return std::nullopt;
          }
          out.push_back(u'\\');  // the letter and what follows are read again as plain characters
          i -= 1;
          break;
        }
        out.push_back(static_cast<char16_t>(value));
        i += digits;
        break;
      }
      default:
        if (is_octal_digit(e)) {
          // Legacy octal escapes, read as far as the value stays below 256.
          unsigned value = e - u'0';
          for (std::size_t more_digits = e <= u'3' ? 2 : 1;
               more_digits > 0 && i < n && is_octal_digit(body[i]); --more_digits, ++i) {
            value = value * 8 + (body[i] - u'0');
          }
          out.push_back(static_cast<char16_t>(value));
        } else {
          out.push_back(e);  // any other character, \8 and \9 included, stands for itself
        }
        break;
    }
  }
  return i;
}

// True when a unit converts to GBK alone as it does beside its neighbours: no combining mark
// that may join the character before it, and no half of a surrogate pair.
bool converts_alone_as_together(char16_t unit) {
  return unit < 0x300 || (unit >= 0x3400 && unit < 0xA000) || (unit >= 0xAC00 && unit < 0xD800);
}

// ECMAScript unescape of `text`, appended to `out`. When `more` is true the text goes on, so a
// "%" too near the end to be judged is left unread. With `alone` given, it gets one flag per
// unit appended: 1 for a unit that an escape gave and that would convert differently beside
// its neighbours, 0 for every other. Gives the number of units read.
std::size_t unescape_part(std::u16string_view text, bool more, std::u16string& out,
                          std::string* alone = nullptr) {
  const std::size_t n = text.size();
  const auto append_escaped = [&out, alone](long value) {
    const auto unit = static_cast<char16_t>(value);
    out.push_back(unit);
    if (alone != nullptr) alone->push_back(converts_alone_as_together(unit) ? 0 : 1);
  };
  std::size_t i = 0;
  while (i < n) {
    const std::size_t percent = text.find(u'%', i);
    const std::size_t plain_end = percent == std::u16string_view::npos ? n : percent;
    out.append(text.substr(i, plain_end - i));
    if (alone != nullptr) alone->append(plain_end - i, 0);
    i = plain_end;
    if (i == n) {
      break;
    }
    if (more && n - i < 6) {
      break;
    }
    long value = -1;
    if (i + 1 < n && text[i + 1] == u'u' && (value = hex_number(text, i + 2, 4)) >= 0) {
      append_escaped(value);
      i += 6;
    } else if ((value = hex_number(text, i + 1, 2)) >= 0) {
      append_escaped(value);
      i += 3;
    } else {
      out.push_back(u'%');
      if (alone != nullptr) alone->push_back(0);
      ++i;
    }
  }
  return i;
}

// Protects the text inside a one-line, single-quoted literal: every CR LF becomes "{$}", a
// lone CR at the very start goes, every "\u" becomes "%u" and every apostrophe becomes the
// right single quotation mark. Matches start only where a character begins. None of these
// replacements can create or break another's match, so one pass gives what four would.
// `starts_inside_character` says that the first byte is the second byte of a two-byte
// character begun in the stretch before.
void prepare(std::string_view text, bool at_start, bool starts_inside_character, Text& out) {
  const std::size_t n = text.size();
  out.resize(2 * n);  // an apostrophe doubles, nothing grows more
  char* w = out.data();
  std::size_t i = (at_start && n > 0 && text[0] == '\r' && (n == 1 || text[1] != '\n')) ? 1 : 0;
  if (starts_inside_character && n > 0) {
    *w++ = text[0];
    i = 1;
  }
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

// Undoes the protection, appending to `out`: every right single quotation mark becomes an
// apostrophe, then every "{$}" a CR LF. Both only shrink the text and neither creates the
// other. When `more` is true the text goes on, so a final lead byte waits for its second byte.
// Gives the number of bytes used.
std::size_t restore(std::string_view text, bool more, Text& out) {
  const std::size_t n = text.size();
  std::size_t read = 0;
  while (read < n) {
    std::size_t plain = read;
    while (plain < n && static_cast<unsigned char>(text[plain]) < 0x80 && text[plain] != '{') {
      ++plain;
    }
    out.append(text.substr(read, plain - read));
    read = plain;
    if (read == n) {
      break;
    }
    if (static_cast<unsigned char>(text[read]) >= 0x80) {
      if (read + 1 == n) {
        if (more) {
          break;
        }
        out.push_back(text[read]);
        read += 1;
      } else {
        if (text.substr(read, 2) == kRightQuote) {
          out.push_back('\'');
        } else {
          out.append(text.substr(read, 2));
        }
        read += 2;
      }
    } else if (text.substr(read, kLineBreakPlaceholder.size()) == kLineBreakPlaceholder) {
      out.append("\r\n");
      read += kLineBreakPlaceholder.size();
    } else {
      out.push_back(text[read]);
      read += 1;
    }
  }
  return read;
}

// Long texts go through in stretches of about this size, so the working buffers stay small
// however the text is made, and the window gets a chance to draw between stretches.
constexpr std::size_t kStretchSize = 32 * 1024;

// A byte that may follow a lead byte as its second byte in the code page's own reading.
bool is_code_page_trail(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

// Width of the character at `at` as the code-page conversion reads it: 0x81 to 0xFE lead a
// pair when a valid second byte follows; 0x80, 0xFF and a lead without its pair stand alone.
std::size_t code_page_width(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  return byte >= 0x81 && byte <= 0xFE && at + 1 < text.size() &&
                 is_code_page_trail(static_cast<unsigned char>(text[at + 1]))
             ? 2
             : 1;
}

struct StretchEnd {
  std::size_t end;
  bool inside_character;  // `end` falls on the second byte of a two-byte character
};

// Where the stretch that starts at `from` ends: at or after `target`, where the code-page
// conversion is between characters (so each stretch converts alone as it would in the whole
// text) and no CR LF or backslash-u pair is cut. The text rules' own reading, in which every
// byte of 0x80 or more leads a pair, may be inside a character there; the next stretch is
// told so. Escapes that span the end are carried over by the later steps.
StretchEnd find_stretch_end(std::string_view text, std::size_t from, bool from_inside,
                            std::size_t target) {
  const std::size_t n = text.size();
  if (target >= n) {
    return {n, false};
  }
  std::size_t own = from_inside ? from + 1 : from;  // next character start, text rules' reading
  std::size_t own_last = from;                      // start of the character before `own`
  std::size_t code_page = from;                     // next character start, code page's reading
  for (std::size_t p = from + 1; p < n; ++p) {
    while (own < p) {
      own_last = own;
      own += static_cast<unsigned char>(text[own]) >= 0x80 ? 2 : 1;
    }
    while (code_page < p) {
      code_page += code_page_width(text, code_page);
    }
    if (p < target || code_page != p) {
      continue;
    }
    if (own != p) {
      return {p, true};
    }
    const char before = text[p - 1];
    const bool single_before = own_last == p - 1;
    if (single_before &&
        ((before == '\r' && text[p] == '\n') || (before == '\\' && text[p] == 'u'))) {
      continue;
    }
    return {p, false};
  }
  return {n, false};
}

// True when converting the units before `at` alone gives the bytes they give in the whole
// text: the unit at `at` is no combining mark or second half of a surrogate pair, and no
// line-break placeholder "{$}" spans `at`.
bool conversion_may_cut_at(std::u16string_view units, std::size_t at) {
  const char16_t unit = units[at];
  if (!converts_alone_as_together(unit)) {
    return false;
  }
  if (unit == u'$') {
    return units[at - 1] != u'{';
  }
  if (unit == u'}') {
    return !(units[at - 1] == u'$' && at >= 2 && units[at - 2] == u'{');
  }
  return true;
}

// How many of `units` may be converted now; the rest waits for what follows. A long run
// without a place to cut waits whole, so the search looks only at the last few units. A unit
// flagged in `alone` converts by itself, so the conversion may always cut on either side of it.
std::size_t convertible_units(std::u16string_view units, std::string_view alone, bool more) {
  if (!more) {
    return units.size();
  }
  constexpr std::size_t kLookBack = 64;
  const std::size_t lowest = units.size() > kLookBack ? units.size() - kLookBack : 1;
  for (std::size_t at = units.size(); at-- > lowest;) {
    const bool beside_alone = !alone.empty() && (alone[at] != 0 || alone[at - 1] != 0);
    if (beside_alone || conversion_may_cut_at(units, at)) {
      return at;
    }
  }
  return 0;
}

// `units` in GBK, each unit flagged in `alone` converted by itself and the runs between them
// together.
Text convert_each_alone(std::u16string_view units, std::string_view alone) {
  Text out;
  std::size_t run = 0;
  for (std::size_t at = 0; at < units.size(); ++at) {
    if (alone[at] == 0) {
      continue;
    }
    out += u16_to_ansi(units.substr(run, at - run));
    out += u16_to_ansi(units.substr(at, 1));
    run = at + 1;
  }
  out += u16_to_ansi(units.substr(run));
  return out;
}

// Removes the zero units of `units`, and their flags from `flags` when it holds any.
void drop_zeros(std::u16string& units, std::string& flags) {
  if (flags.empty()) {
    std::erase(units, u'\0');
    return;
  }
  std::size_t kept = 0;
  for (std::size_t at = 0; at < units.size(); ++at) {
    if (units[at] == u'\0') continue;
    units[kept] = units[at];
    flags[kept] = flags[at];
    ++kept;
  }
  units.resize(kept);
  flags.resize(kept);
}

struct Steps {
  bool protect;   // the protection of the script route before reading, undone after
  bool lenient;   // read escapes leniently instead of failing
  bool unescape;  // apply ECMAScript unescape to the literal's value
  // Each percent escape converts to GBK by itself, as the fallback decoder converts them;
  // otherwise the decoded text converts as a whole, as the script route's result does.
  bool each_escape_alone = false;
};

// Runs the chosen steps over `text` stretch by stretch and converts the result to GBK. Nothing
// when the literal does not compile. A decoded zero is dropped: text ends at its first zero,
// so a zero escaped inside an answer would otherwise cut off everything after it. Each step
// carries over the few units that the next stretch may still change, so the result is what
// one reading of the whole text gives, while memory beyond the result stays a few stretches.
std::optional<Text> decode_in_pieces(std::string_view text, Steps steps) {
  Text out;
  out.reserve(text.size());  // no step makes the text longer overall
  Text prepared;
  std::u16string literal;  // units not yet read as the literal
  std::u16string value;    // the literal's value not yet unescaped
  std::u16string decoded;  // decoded units not yet converted
  std::string alone;       // per unit of `decoded`, when escapes convert alone: 1 if it does
  Text converted;          // converted bytes not yet restored
  bool inside_character = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const StretchEnd stretch = find_stretch_end(text, pos, inside_character, pos + kStretchSize);
    const bool more = stretch.end < text.size();
    std::string_view piece = text.substr(pos, stretch.end - pos);
    if (steps.protect) {
      prepare(piece, pos == 0, inside_character, prepared);
      piece = prepared;
    }
    pos = stretch.end;
    inside_character = stretch.inside_character;

    literal += gbk_to_u16(piece);
    std::u16string& read_into = steps.unescape ? value : decoded;
    const std::optional<std::size_t> read = read_literal(literal, steps.lenient, more, read_into);
    if (!read) {
      return std::nullopt;
    }
    literal.erase(0, *read);
    if (steps.unescape) {
      value.erase(0,
                  unescape_part(value, more, decoded, steps.each_escape_alone ? &alone : nullptr));
    }

    drop_zeros(decoded, alone);
    const std::size_t ready = convertible_units(decoded, alone, more);
    const std::u16string_view ready_units = std::u16string_view(decoded).substr(0, ready);
    const Text ready_text =
        alone.empty() ? u16_to_ansi(ready_units) : convert_each_alone(ready_units, alone);
    if (steps.protect) {
      // The text rules' reading of the converted bytes goes on from one stretch to the next.
      converted += ready_text;
      converted.erase(0, restore(converted, more, out));
    } else {
      out += ready_text;
    }
    decoded.erase(0, ready);
    if (!alone.empty()) alone.erase(0, ready);
    runtime::process_pending_events();
  }
  return out;
}

}  // namespace

std::optional<std::u16string> evaluate_single_quoted_literal(std::u16string_view body) {
  std::u16string value;
  if (!read_literal(body, false, false, value)) {
    return std::nullopt;
  }
  return value;
}

std::u16string ecma_unescape(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());  // every sequence is longer than the unit it stands for
  unescape_part(text, false, out);
  return out;
}

Text percent_unescape(std::string_view prepared) {
  return decode_in_pieces(
             prepared,
             {.protect = false, .lenient = true, .unescape = true, .each_escape_alone = true})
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
  runtime::ComInit com;
  std::optional<Text> script =
      decode_in_pieces(text, {.protect = true, .lenient = false, .unescape = true});
  if (script && !script->empty()) {
    return std::move(*script);
  }
  // The fallback reads the same protected text leniently; it only runs when the script route
  // gave nothing, since otherwise its result would be thrown away.
  return decode_in_pieces(
             text, {.protect = true, .lenient = true, .unescape = true, .each_escape_alone = true})
      .value_or(Text());
}

}  // namespace torvane::text
