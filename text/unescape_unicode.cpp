// SPDX-License-Identifier: MIT
#include "text/unescape_unicode.h"

#include <cstddef>

#include "text/codepage.h"
#include "text/com_init.h"
#include "text/gbk_text.h"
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

// Steps that protect the text inside a one-line, single-quoted literal.
Text prepare(std::string_view text) {
  Text prepared = replace_all(text, "\r\n", kLineBreakPlaceholder);
  if (!prepared.empty() && prepared[0] == '\r') {
    prepared.erase(0, 1);
  }
  prepared = replace_all(prepared, "\\u", "%u");
  return replace_all(prepared, "'", kRightQuote);
}

Text script_route(std::string_view prepared) {
  const std::u16string body = gbk_to_u16(prepared);
  std::u16string value;
  const LiteralRead read = read_literal(body, false, value);
  process_pending_events();
  if (read == LiteralRead::invalid) {
    return {};
  }
  return u16_to_ansi(ecma_unescape(read == LiteralRead::unchanged ? body : value));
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
  const std::u16string read = read_leniently(gbk_to_u16(prepared));
  process_pending_events();
  return u16_to_ansi(ecma_unescape(read));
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
    result = script_route(prepared);
    // The fallback gives what the script would have given, so it only runs when needed.
    if (result.empty()) {
      result = percent_unescape(prepared);
    }
  }
  process_pending_events();
  result = replace_all(result, kRightQuote, "'");
  return replace_all(result, kLineBreakPlaceholder, "\r\n");
}

}  // namespace torvane::text
