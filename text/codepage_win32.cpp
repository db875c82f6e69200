// SPDX-License-Identifier: MIT
// The conversions on Windows: the system's own MultiByteToWideChar and WideCharToMultiByte,
// which replace what a code page lacks (and invalid input) by its default character.
#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "text/codepage.h"
#include "text/utf16_bytes.h"

namespace torvane::text {

namespace {

using utf16_bytes::bytes_of;
using utf16_bytes::units_of;

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows strings are UTF-16");

const wchar_t* as_wide(const char16_t* units) { return reinterpret_cast<const wchar_t*>(units); }
wchar_t* as_wide(char16_t* units) { return reinterpret_cast<wchar_t*>(units); }

// Lengths past what the system calls take are cut there; a 32-bit process holds no such text.
int length_of(std::size_t size) { return static_cast<int>(std::min<std::size_t>(size, INT_MAX)); }

// `bytes` (all of them, zeros included) in `code_page` as UTF-16; nothing when the system
// knows no such code page.
std::optional<std::u16string> decode(std::string_view bytes, UINT code_page) {
  if (bytes.empty()) {
    return IsValidCodePage(code_page) || code_page == CP_ACP ? std::optional(std::u16string())
                                                             : std::nullopt;
  }
  const int n =
      MultiByteToWideChar(code_page, 0, bytes.data(), length_of(bytes.size()), nullptr, 0);
  if (n <= 0) {
    return std::nullopt;
  }
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  const int written = MultiByteToWideChar(code_page, 0, bytes.data(), length_of(bytes.size()),
                                          as_wide(out.data()), n);
  out.resize(static_cast<std::size_t>(std::max(written, 0)));
  return out;
}

// `units` (all of them) in `code_page`; empty when the system knows no such code page.
std::string encode(std::u16string_view units, UINT code_page, DWORD flags) {
  if (units.empty()) {
    return {};
  }
  const int n = WideCharToMultiByte(code_page, flags, as_wide(units.data()),
                                    length_of(units.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) {
    return {};
  }
  std::string out(static_cast<std::size_t>(n), '\0');
  const int written = WideCharToMultiByte(code_page, flags, as_wide(units.data()),
                                          length_of(units.size()), out.data(), n, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(std::max(written, 0)));
  return out;
}

// Character-set names as web pages declare them, with the code page the system knows each by.
struct CharsetName {
  std::string_view name;
  UINT code_page;
};
constexpr std::array kCharsets = {
    CharsetName{"utf-8", 65001},
    CharsetName{"utf8", 65001},
    CharsetName{"gbk", 936},
    CharsetName{"gb2312", 936},
    CharsetName{"x-gbk", 936},
    CharsetName{"cp936", 936},
    CharsetName{"windows-936", 936},
    CharsetName{"gb18030", 54936},
    CharsetName{"big5", 950},
    CharsetName{"big5-hkscs", 950},
    CharsetName{"cp950", 950},
    CharsetName{"shift_jis", 932},
    CharsetName{"shift-jis", 932},
    CharsetName{"sjis", 932},
    CharsetName{"x-sjis", 932},
    CharsetName{"windows-31j", 932},
    CharsetName{"cp932", 932},
    CharsetName{"euc-jp", 20932},
    CharsetName{"iso-2022-jp", 50220},
    CharsetName{"euc-kr", 949},
    CharsetName{"ks_c_5601-1987", 949},
    CharsetName{"cp949", 949},
    CharsetName{"koi8-r", 20866},
    CharsetName{"koi8-u", 21866},
    CharsetName{"us-ascii", 20127},
    CharsetName{"ascii", 20127},
    CharsetName{"iso-8859-1", 28591},
    CharsetName{"latin1", 28591},
    CharsetName{"iso-8859-2", 28592},
    CharsetName{"iso-8859-3", 28593},
    CharsetName{"iso-8859-4", 28594},
    CharsetName{"iso-8859-5", 28595},
    CharsetName{"iso-8859-6", 28596},
    CharsetName{"iso-8859-7", 28597},
    CharsetName{"iso-8859-8", 28598},
    CharsetName{"iso-8859-9", 28599},
    CharsetName{"iso-8859-13", 28603},
    CharsetName{"iso-8859-15", 28605},
    CharsetName{"windows-874", 874},
    CharsetName{"tis-620", 874},
    CharsetName{"windows-1250", 1250},
    CharsetName{"windows-1251", 1251},
    CharsetName{"windows-1252", 1252},
    CharsetName{"windows-1253", 1253},
    CharsetName{"windows-1254", 1254},
    CharsetName{"windows-1255", 1255},
    CharsetName{"windows-1256", 1256},
    CharsetName{"windows-1257", 1257},
    CharsetName{"windows-1258", 1258},
};

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<UINT> code_page_named(std::string_view name) {
  for (const CharsetName& entry : kCharsets) {
    if (std::ranges::equal(name, entry.name, [](char a, char b) { return ascii_lower(a) == b; })) {
      return entry.code_page;
    }
  }
  return std::nullopt;
}

}  // namespace

Bytes ansi_to_utf16(std::string_view text, bool drop_terminator) {
  text = before_zero(text);
  if (text.empty()) {
    return {};
  }
  // The text with its terminating zero, so the size asked for includes the zero unit.
  const Text terminated(text);
  const int n = MultiByteToWideChar(kCodePageGbk, 0, terminated.c_str(), -1, nullptr, 0);
  if (n <= 0) {
    return {};
  }
  std::u16string units(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(kCodePageGbk, 0, terminated.c_str(), -1, as_wide(units.data()), n);
  Bytes out = bytes_of(units, false);
  if (drop_terminator) {
    out.resize(out.size() - 2);
  }
  return out;
}

Text utf16_to_ansi(const Bytes& utf16) { return u16_to_ansi(units_of(utf16)); }

Text u16_to_ansi(std::u16string_view utf16) {
  // A base character and its combining marks become the precomposed character where one
  // exists, on this route only.
  return text_from_bytes(encode(utf16_bytes::before_zero(utf16), kCodePageGbk, WC_COMPOSITECHECK));
}

Bytes text_to_utf16(std::string_view text, int code_page) {
  const std::optional<std::u16string> units =
      decode(before_zero(text), static_cast<UINT>(code_page));
  return units ? bytes_of(*units, true) : Bytes();
}

Text utf16_to_text(const Bytes& utf16, int code_page) {
  return text_from_bytes(encode(units_of(utf16), static_cast<UINT>(code_page), 0));
}

std::optional<std::u16string> charset_to_u16(std::string_view bytes, std::string_view name) {
  const std::optional<UINT> code_page = code_page_named(name);
  if (!code_page) {
    return std::nullopt;
  }
  return decode(bytes, *code_page);
}

namespace {

// The system's conversions keep no state from one call to the next, and may take the bytes
// after a broken sequence into its replacement, so a piece may only end where the bytes after
// it cannot belong to anything before it.
class CodePageCharsetDecoder final : public CharsetDecoder {
 public:
  explicit CodePageCharsetDecoder(UINT code_page) : code_page_(code_page) {}

  void decode(std::string_view bytes, bool last, std::u16string& out) override {
    kept_.append(bytes);
    std::size_t cut = last ? kept_.size() : settled_end();
    // A stretch without any such place is converted once it grows long, cut where one is
    // likeliest, so memory stays bounded whatever the bytes are.
    if (cut == 0 && kept_.size() >= kLongestKept) cut = kept_.size();
    if (cut == 0) return;
    out += text::decode(std::string_view(kept_).substr(0, cut), code_page_).value_or(u"");
    kept_.erase(0, cut);
  }

 private:
  static constexpr UINT kIso2022Jp = 50220;
  // No character, broken or whole, is longer than this in the code pages of the table, and in
  // all but ISO-2022-JP a byte below 0x80 is never the first of a longer character; so after
  // this many such bytes in a row, whatever comes next starts afresh.
  static constexpr std::size_t kLongestCharacter = 4;
  static constexpr std::size_t kLongestKept = 4 << 20;

  // The end of the bytes kept that a conversion may stop at, or 0 when there is none.
  std::size_t settled_end() const {
    if (code_page_ == kIso2022Jp) {
      // An escape sequence sets the character set afresh; before it, or after a return to
      // ASCII, a piece may begin in the state every conversion starts in.
      const std::size_t escape = kept_.rfind('\x1B');
      if (escape == std::string::npos) return kept_.size();
      if (std::string_view(kept_).substr(escape, 3) == "\x1B(B") return kept_.size();
      return escape;
    }
    std::size_t ascii_run = 0;
    for (std::size_t end = kept_.size(); end > 0; --end) {
      ascii_run = static_cast<unsigned char>(kept_[end - 1]) < 0x80 ? ascii_run + 1 : 0;
      if (ascii_run == kLongestCharacter) return end + kLongestCharacter - 1;
    }
    return 0;
  }

  UINT code_page_;
  std::string kept_;
};

}  // namespace

std::unique_ptr<CharsetDecoder> CharsetDecoder::open(std::string_view name) {
  const std::optional<UINT> code_page = code_page_named(name);
  if (!code_page) {
    return nullptr;
  }
  return std::make_unique<CodePageCharsetDecoder>(*code_page);
}

std::u16string gbk_to_u16(std::string_view gbk) {
  return decode(gbk, kCodePageGbk).value_or(std::u16string());
}

Text u16_to_gbk(std::u16string_view utf16) { return encode(utf16, kCodePageGbk, 0); }

std::string gbk_to_utf8(std::string_view gbk) { return u16_to_utf8(gbk_to_u16(gbk)); }

std::string u16_to_utf8(std::u16string_view utf16) { return encode(utf16, kCodePageUtf8, 0); }

Text utf8_to_gbk(std::string_view utf8) {
  return u16_to_gbk(decode(utf8, kCodePageUtf8).value_or(std::u16string()));
}

}  // namespace torvane::text
