// SPDX-License-Identifier: MIT
#include "http/shell_words.h"

namespace torvane::http {
namespace {

// No real index can equal npos, so it marks a quote that never closes.
constexpr std::size_t kOpenQuote = std::string_view::npos;

// Line breaks count as blanks, so words on separate lines stay apart.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The length of a line break at `at`: LF, or CR LF as the Windows clipboard gives it; 0 if none.
std::size_t line_break_at(std::string_view text, std::size_t at) {
  if (at < text.size() && text[at] == '\n') return 1;
  if (at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n') return 2;
  return 0;
}

// Starting at `base` makes any non-digit fail the final test, as does a digit too large for the
// base: '8' in base 8 gives -1.
int digit_value(char c, int base) {
  int value = base;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// Up to `most` digits in `base` from `at`, moving `at` past them; -1 when there are none.
long read_number(std::string_view text, std::size_t& at, int base, int most) {
  // Stays -1 until a digit is read. For "4g" in base 16 with most 2, '4' is taken, 'g' stops the
  // loop, and 4 comes back with `at` on the 'g'.
  long value = -1;
  for (int count = 0; count < most && at < text.size(); ++count, ++at) {
    const int digit = digit_value(text[at], base);
    if (digit < 0) break;
    value = (value < 0 ? 0 : value) * base + digit;
  }
  return value;
}

// The bytes of an ANSI-C quoted string: escapes give bytes or code points, and a UTF-16 pair of
// \u escapes (as browsers write a character beyond U+FFFF) one code point.
class AnsiCOutput {
 public:
  explicit AnsiCOutput(std::string& word) : word_(word) {}
  // The destructor settles a pending high surrogate, so a string ending in one still gets U+FFFD.
  ~AnsiCOutput() { settle(); }
  AnsiCOutput(const AnsiCOutput&) = delete;
  AnsiCOutput& operator=(const AnsiCOutput&) = delete;

  void byte(char c) {
    settle();
    word_ += c;
  }

  void code_point(long code) {
    if (code >= 0xDC00 && code <= 0xDFFF && high_ != 0) {
      code = 0x10000 + ((high_ - 0xD800) << 10) + (code - 0xDC00);
      high_ = 0;
    } else if (code >= 0xD800 && code <= 0xDBFF) {
      settle();
      high_ = code;
      return;
    }
    settle();
    // A lone low half, or a value past U+10FFFF as \U can give, becomes U+FFFD.
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
    append_utf8(code);
  }

 private:
  // A high surrogate without its low half stands for no character.
  void settle() {
    if (high_ == 0) return;
    high_ = 0;
    append_utf8(0xFFFD);
  }

  void append_utf8(long code) {
    const auto put = [this](long bits) { word_ += static_cast<char>(bits); };
    // UTF-8 lengths: one byte below 0x80, two below 0x800, three below 0x10000, else four.
    if (code < 0x80) {
      put(code);
    } else if (code < 0x800) {
      put(0xC0 | (code >> 6));
      put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      put(0xE0 | (code >> 12));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    } else {
      put(0xF0 | (code >> 18));
      put(0x80 | ((code >> 12) & 0x3F));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    }
  }

  std::string& word_;
  long high_ = 0;
};

// $'...' from just past its opening quote; the index past the closing one.
std::size_t read_ansi_c(std::string_view text, std::size_t at, std::string& word) {
  AnsiCOutput out(word);
  while (at < text.size()) {
    const char c = text[at++];
    if (c == '\'') return at;
    // Ordinary characters, and a backslash that is the last character, are kept as they are.
    if (c != '\\' || at == text.size()) {
      out.byte(c);
      continue;
    }
    const char escape = text[at++];
    switch (escape) {
      case 'a':
        out.byte('\a');
        break;
      case 'b':
        out.byte('\b');
        break;
      case 'e':
      case 'E':
        out.byte('\x1B');
        break;
      case 'f':
        out.byte('\f');
        break;
      case 'n':
        out.byte('\n');
        break;
      case 'r':
        out.byte('\r');
        break;
      case 't':
        out.byte('\t');
        break;
      case 'v':
        out.byte('\v');
        break;
      case 'c':
        // \c keeps the low five bits of the next character, so \cA gives byte 0x01.
        if (at < text.size()) out.byte(static_cast<char>(text[at++] & 0x1F));
        break;
      case 'x':
      case 'u':
      case 'U': {
        const int most = escape == 'x' ? 2 : escape == 'u' ? 4 : 8;
        const long value = read_number(text, at, 16, most);
        // An escape with no hex digits after it stays as the two characters written.
        if (value < 0) {
          out.byte('\\');
          out.byte(escape);
        } else if (escape == 'x') {
          // \x gives a raw byte, not a code point, so \xE4 adds that one byte only.
          out.byte(static_cast<char>(value));
        } else {
          out.code_point(value);
        }
        break;
      }
      default:
        if (escape >= '0' && escape <= '7') {
          // Steps back so the first octal digit is read with up to two more; the value is cut to a
          // byte, so \101 gives 'A' and \777 gives 0xFF.
          --at;
          out.byte(static_cast<char>(read_number(text, at, 8, 3) & 0xFF));
        } else if (escape == '\\' || escape == '\'' || escape == '"' || escape == '?') {
          out.byte(escape);
        } else {
          // Unknown escapes keep both the backslash and the character.
          out.byte('\\');
          out.byte(escape);
        }
    }
  }
  return kOpenQuote;
}

// "..." from just past its opening quote; the index past the closing one.
std::size_t read_bash_double_quoted(std::string_view text, std::size_t at, std::string& word) {
  while (at < text.size()) {
    const char c = text[at++];
    if (c == '"') return at;
    if (c != '\\' || at == text.size()) {
      word += c;
      continue;
    }
    // A backslash before a line break joins the lines, dropping all three characters or both.
    if (const std::size_t line_break = line_break_at(text, at); line_break > 0) {
      at += line_break;
    } else if (const char next = text[at];
               next == '"' || next == '\\' || next == '$' || next == '`') {
      word += next;
      ++at;
    } else {
      // Any other backslash is kept and the next character is read on the next turn; $ and ` after
      // it are kept literally, with no expansion.
      word += '\\';
    }
  }
  return kOpenQuote;
}

// cmd.exe's pass: carets taken off outside "...", a caret before a line break joins the lines.
std::optional<std::string> cmd_unescape(std::string_view command) {
  std::string plain;
  bool quoted = false;
  for (std::size_t at = 0; at < command.size(); ++at) {
    const char c = command[at];
    // The quote state flips before the caret test; a caret-escaped quote is copied by the caret
    // branch below without flipping it.
    if (c == '"') quoted = !quoted;
    if (c != '^' || quoted) {
      plain += c;
      continue;
    }
    // A caret at the very end of the text is dropped.
    if (const std::size_t line_break = line_break_at(command, at + 1); line_break > 0) {
      at += line_break;
    } else if (at + 1 < command.size()) {
      plain += command[++at];
    }
  }
  // An unclosed quote makes the whole command unreadable.
  if (quoted) return std::nullopt;
  return plain;
}

}  // namespace

std::optional<std::vector<std::string>> bash_words(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  std::size_t at = 0;
  while (at < command.size()) {
    const char c = command[at];
    if (c == '\\') {
      // Backslash-newline outside quotes vanishes even inside a word, joining its halves.
      if (const std::size_t line_break = line_break_at(command, at + 1); line_break > 0) {
        at += 1 + line_break;
        continue;
      }
    }
    if (blank(c)) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      ++at;
      continue;
    }
    // Set before any quote is read, so an empty '' or "" still yields an empty word.
    in_word = true;
    if (c == '\'') {
      // Single quotes take everything up to the next quote literally, with no escapes.
      const std::size_t close = command.find('\'', at + 1);
      if (close == std::string_view::npos) return std::nullopt;
      word += command.substr(at + 1, close - at - 1);
      at = close + 1;
    } else if (c == '$' && at + 1 < command.size() && command[at + 1] == '\'') {
      at = read_ansi_c(command, at + 2, word);
      if (at == kOpenQuote) return std::nullopt;
    } else if (c == '"') {
      at = read_bash_double_quoted(command, at + 1, word);
      if (at == kOpenQuote) return std::nullopt;
    } else if (c == '\\' && at + 1 < command.size()) {
      word += command[at + 1];
      at += 2;
    } else {
      word += c;
      ++at;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

std::optional<std::vector<std::string>> cmd_words(std::string_view command) {
  const std::optional<std::string> plain = cmd_unescape(command);
  if (!plain) return std::nullopt;
  const std::string_view line = *plain;
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  std::size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    // Blanks inside quotes belong to the word.
    if (blank(c) && !quoted) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      ++at;
      continue;
    }
    in_word = true;
    if (c == '\\') {
      // Backslashes are doubled only before a '"'; an odd one left over makes that '"' literal.
      const std::size_t end = line.find_first_not_of('\\', at);
      const std::size_t count = (end == std::string_view::npos ? line.size() : end) - at;
      // Backslashes not followed by a quote, as in C:\\dir, are copied unchanged.
      if (end == std::string_view::npos || line[end] != '"') {
        word.append(count, '\\');
        at += count;
        continue;
      }
      // Before a quote, pairs become single backslashes: three then a quote give one backslash and
      // a literal quote, two give one backslash and the quote then opens or closes.
      word.append(count / 2, '\\');
      at += count;
      if (count % 2 == 1) {
        word += '"';
        ++at;
      }
    } else if (c == '"') {
      // Inside quotes a doubled quote stands for one literal quote and leaves the quote open.
      if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
        word += '"';
        at += 2;
      } else {
        quoted = !quoted;
        ++at;
      }
    } else {
      word += c;
      ++at;
    }
  }
  // An open quote at the end makes the command unreadable rather than guessing where it ends.
  if (quoted) return std::nullopt;
  if (in_word) words.push_back(std::move(word));
  return words;
}

}  // namespace torvane::http
