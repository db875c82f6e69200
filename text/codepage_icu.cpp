// SPDX-License-Identifier: MIT
#include "text/codepage.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unorm2.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "text/utf16_bytes.h"

namespace torvane::text {

namespace {

using utf16_bytes::bytes_of;
using utf16_bytes::units_of;

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// ICU's own substitution skips characters it deems ignorable (soft hyphen, zero-width space,
// byte order mark), so they would vanish; every character the target lacks becomes one
// substitute instead.
void substitute_every_unmapped(const void* /*context*/, UConverterFromUnicodeArgs* args,
                               const UChar* /*units*/, int32_t /*length*/, UChar32 /*code_point*/,
                               UConverterCallbackReason reason, UErrorCode* status) {
  if (reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR) {
    *status = U_ZERO_ERROR;
    ucnv_cbFromUWriteSub(args, 0, status);
  }
}

Converter open_converter(const char* name, bool question_mark_substitute) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &status));
  if (U_FAILURE(status)) {
    return nullptr;
  }
  if (question_mark_substitute) {
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
  }
  ucnv_setFromUCallBack(converter.get(), substitute_every_unmapped, nullptr, nullptr, nullptr,
                        &status);
  if (U_FAILURE(status)) {
    return nullptr;
  }
  return converter;
}

// A converter carries conversion state, so each thread keeps its own for the common code pages
// and other code pages get one for the call.
class ConverterLease {
 public:
  explicit ConverterLease(int code_page) {
    thread_local Converter gbk = open_converter("windows-936", true);
    thread_local Converter utf8 = open_converter("UTF-8", false);
    if (code_page == kCodePageAnsi || code_page == kCodePageGbk) {
      converter_ = gbk.get();
    } else if (code_page == kCodePageUtf8) {
      converter_ = utf8.get();
    } else if (code_page > 0) {
      owned_ = open_converter(("cp" + std::to_string(code_page)).c_str(), true);
      converter_ = owned_.get();
    }
    if (converter_ != nullptr) {
      ucnv_reset(converter_);
    }
  }
  UConverter* get() const { return converter_; }

 private:
  UConverter* converter_ = nullptr;
  Converter owned_;
};

// Converts one stretch with ICU, appending to `out`; bad input is substituted, never fatal.
// Without `flush` the stretch is not the last: a character it ends in the middle of stays in
// the converter for the next call.
void icu_to_u16(UConverter* converter, std::string_view in, std::u16string& out,
                bool flush = true) {
  const char* source = in.data();
  const char* const source_end = in.data() + in.size();
  while (true) {
    const std::size_t old_size = out.size();
    const std::size_t capacity = static_cast<std::size_t>(source_end - source) + 8;
    out.resize(old_size + capacity);
    char16_t* target = out.data() + old_size;
    char16_t* const target_start = target;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, target_start + capacity, &source, source_end, nullptr, flush,
                   &status);
    out.resize(old_size + static_cast<std::size_t>(target - target_start));
    if (status != U_BUFFER_OVERFLOW_ERROR) {
      return;
    }
  }
}

void icu_from_u16(UConverter* converter, std::u16string_view in, std::string& out) {
  ucnv_resetFromUnicode(converter);
  std::size_t capacity = in.size() * static_cast<std::size_t>(ucnv_getMaxCharSize(converter)) + 8;
  const char16_t* source = in.data();
  const char16_t* const source_end = in.data() + in.size();
  while (true) {
    const std::size_t old_size = out.size();
    out.resize(old_size + capacity);
    char* target = out.data() + old_size;
    char* const target_start = target;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(converter, &target, target_start + capacity, &source, source_end, nullptr,
                     true, &status);
    out.resize(old_size + static_cast<std::size_t>(target - target_start));
    if (status != U_BUFFER_OVERFLOW_ERROR) {
      return;
    }
  }
}

// The ASCII shortcut below holds only where every ASCII byte stands for itself; other code
// pages (EBCDIC ones, for instance) go through ICU whole.
bool ascii_is_itself(int code_page) {
  return code_page == kCodePageAnsi || code_page == kCodePageGbk || code_page == kCodePageUtf8;
}

// ICU is called once per stretch that holds other characters; a stretch ends only where a
// long run of ASCII begins, so text that mixes a few Chinese characters into ASCII fields does
// not pay for one ICU call per word.
constexpr std::size_t kAsciiRunWorthSkipping = 64;

// ASCII passes through directly. A stretch for ICU may only end where two ASCII bytes follow
// each other: the byte before an ASCII byte always ends a character in an ASCII-compatible
// code page, so cutting there changes nothing.
std::u16string decode(std::string_view in, int code_page) {
  std::u16string out;
  ConverterLease lease(code_page);
  if (lease.get() == nullptr) {
    return out;
  }
  out.reserve(in.size() + 8);  // the headroom ICU asks for, so the buffer never moves
  if (!ascii_is_itself(code_page)) {
    ucnv_resetToUnicode(lease.get());
    icu_to_u16(lease.get(), in, out);
    return out;
  }
  const std::size_t n = in.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t j = i;
    while (j < n && static_cast<unsigned char>(in[j]) < 0x80) {
      ++j;
    }
    const std::size_t ascii_end = out.size();
    out.resize(ascii_end + (j - i));
    for (std::size_t k = i; k < j; ++k) {
      out[ascii_end + (k - i)] = static_cast<char16_t>(in[k]);
    }
    if (j == n) {
      break;
    }
    std::size_t k = j + 1;
    std::size_t ascii_run = 0;
    for (; k < n; ++k) {
      ascii_run = static_cast<unsigned char>(in[k]) < 0x80 ? ascii_run + 1 : 0;
      if (ascii_run == kAsciiRunWorthSkipping) {
        k -= kAsciiRunWorthSkipping - 2;  // just after the run's first byte
        break;
      }
    }
    ucnv_resetToUnicode(lease.get());
    icu_to_u16(lease.get(), in.substr(j, k - j), out);
    i = k;
  }
  return out;
}

std::string encode(std::u16string_view in, int code_page) {
  std::string out;
  ConverterLease lease(code_page);
  if (lease.get() == nullptr) {
    return out;
  }
  out.reserve(in.size() * static_cast<std::size_t>(ucnv_getMaxCharSize(lease.get())) + 8);
  if (!ascii_is_itself(code_page)) {
    icu_from_u16(lease.get(), in, out);
    return out;
  }
  const std::size_t n = in.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t j = i;
    while (j < n && in[j] < 0x80) {
      ++j;
    }
    const std::size_t ascii_end = out.size();
    out.resize(ascii_end + (j - i));
    for (std::size_t k = i; k < j; ++k) {
      out[ascii_end + (k - i)] = static_cast<char>(in[k]);
    }
    if (j == n) {
      break;
    }
    // An ASCII unit is never half of a surrogate pair, so any of them may end the stretch.
    std::size_t k = j + 1;
    std::size_t ascii_run = 0;
    for (; k < n; ++k) {
      ascii_run = in[k] < 0x80 ? ascii_run + 1 : 0;
      if (ascii_run == kAsciiRunWorthSkipping) {
        k -= kAsciiRunWorthSkipping - 1;  // at the run's first unit
        break;
      }
    }
    icu_from_u16(lease.get(), in.substr(j, k - j), out);
    i = k;
  }
  return out;
}

bool may_be_nonspacing_mark(char16_t unit) {
  if (unit < 0x300 || (unit >= 0x3400 && unit < 0xA000) || (unit >= 0xAC00 && unit < 0xE000)) {
    return false;  // Latin-1, CJK ideographs, Hangul syllables and surrogates never are
  }
  return u_charType(unit) == U_NON_SPACING_MARK;
}

// A base character followed by non-spacing marks becomes its precomposed form where one
// exists, so "e" with a combining acute converts as the GBK character for "é". Gives nothing
// when no pair composes, which is nearly always, so the text is not copied.
std::optional<std::u16string> compose_marks(std::u16string_view in) {
  std::optional<std::u16string> out;
  const UNormalizer2* nfc = nullptr;
  std::size_t copied = 0;
  for (std::size_t i = 1; i < in.size(); ++i) {
    if (!may_be_nonspacing_mark(in[i])) {
      continue;
    }
    if (nfc == nullptr) {
      UErrorCode status = U_ZERO_ERROR;
      nfc = unorm2_getNFCInstance(&status);
      if (U_FAILURE(status)) {
        return std::nullopt;
      }
    }
    // When the unit before was itself composed, the base is the last unit written.
    const UChar32 base = copied == i ? out->back() : in[i - 1];
    const UChar32 composed = unorm2_composePair(nfc, base, in[i]);
    if (composed < 0 || composed > 0xFFFF) {
      continue;
    }
    if (!out) {
      out.emplace();
      out->reserve(in.size());
    }
    if (copied < i) {
      out->append(in.substr(copied, i - copied));
    }
    out->back() = static_cast<char16_t>(composed);
    copied = i + 1;
  }
  if (out) {
    out->append(in.substr(copied));
  }
  return out;
}

}  // namespace

Bytes ansi_to_utf16(std::string_view text, bool drop_terminator) {
  text = before_zero(text);
  if (text.empty()) {
    return {};
  }
  return bytes_of(decode(text, kCodePageGbk), !drop_terminator);
}

Text utf16_to_ansi(const Bytes& utf16) { return u16_to_ansi(units_of(utf16)); }

Text u16_to_ansi(std::u16string_view utf16) {
  utf16 = utf16_bytes::before_zero(utf16);
  const std::optional<std::u16string> composed = compose_marks(utf16);
  return encode(composed ? std::u16string_view(*composed) : utf16, kCodePageGbk);
}

Bytes text_to_utf16(std::string_view text, int code_page) {
  ConverterLease lease(code_page);
  if (lease.get() == nullptr) {
    return {};  // the system refuses a code page it does not know
  }
  return bytes_of(decode(before_zero(text), code_page), true);
}

Text utf16_to_text(const Bytes& utf16, int code_page) { return encode(units_of(utf16), code_page); }

namespace {

// The converter ICU has for a character-set name, or null.
Converter converter_named(std::string_view name) {
  // Converter names are plain ASCII; anything else cannot name one.
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return nullptr;
    }
  }
  return open_converter(std::string(name).c_str(), false);
}

// ICU's converters keep a character cut short at the end of a piece in their own state, so
// every piece goes straight through.
class IcuCharsetDecoder final : public CharsetDecoder {
 public:
  explicit IcuCharsetDecoder(Converter converter) : converter_(std::move(converter)) {}
  void decode(std::string_view bytes, bool last, std::u16string& out) override {
    icu_to_u16(converter_.get(), bytes, out, last);
  }

 private:
  Converter converter_;
};

}  // namespace

std::optional<std::u16string> charset_to_u16(std::string_view bytes, std::string_view name) {
  const Converter converter = converter_named(name);
  if (!converter) {
    return std::nullopt;
  }
  std::u16string out;
  icu_to_u16(converter.get(), bytes, out);
  return out;
}

std::unique_ptr<CharsetDecoder> CharsetDecoder::open(std::string_view name) {
  Converter converter = converter_named(name);
  if (!converter) {
    return nullptr;
  }
  return std::make_unique<IcuCharsetDecoder>(std::move(converter));
}

std::u16string gbk_to_u16(std::string_view gbk) { return decode(gbk, kCodePageGbk); }

Text u16_to_gbk(std::u16string_view utf16) { return encode(utf16, kCodePageGbk); }

std::string gbk_to_utf8(std::string_view gbk) {
  return encode(decode(gbk, kCodePageGbk), kCodePageUtf8);
}

std::string u16_to_utf8(std::u16string_view utf16) { return encode(utf16, kCodePageUtf8); }

Text utf8_to_gbk(std::string_view utf8) {
  return encode(decode(utf8, kCodePageUtf8), kCodePageGbk);
}

}  // namespace torvane::text
