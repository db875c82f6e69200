// SPDX-License-Identifier: MIT
#include "cli/input_encoding.h"

#include <algorithm>
#include <cstdint>

#include "text/codepage.h"

namespace torvane::cli {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";
// Appended to every refusal, so each message also says what to do about it.
constexpr std::string_view kSaveAsUtf8 = "; save the file as UTF-8";

unsigned byte_at(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// The length of the well-formed UTF-8 sequence at `at` (shortest form, no surrogates, nothing
// past U+10FFFF), or 0 when there is none there.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const unsigned lead = byte_at(text, at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // These bounds narrow only the second byte; any later bytes must be 0x80 to 0xBF. Example: E0 80
  // 80 would spell U+0000 in three bytes, and the 0xA0 lower bound refuses it.
  unsigned second_low = 0x80;
  unsigned second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;   // shorter forms exist
    if (lead == 0xED) second_high = 0x9F;  // the surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;   // shorter forms exist
    if (lead == 0xF4) second_high = 0x8F;  // past U+10FFFF
  } else {
    // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only start overlong two-byte forms,
    // and 0xF5 and above would go past U+10FFFF, so none of them can lead a sequence.
    return 0;
  }
  // This keeps reads inside the text: an F0 lead among the last three bytes returns 0 instead of
  // reading past the end.
  if (text.size() - at < length) return 0;
  const unsigned second = byte_at(text, at + 1);
  if (second < second_low || second > second_high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    const unsigned next = byte_at(text, at + i);
    if (next < 0x80 || next > 0xBF) return 0;
  }
  return length;
}

int line_at(std::string_view text, std::size_t at) {
  const std::string_view before = text.substr(0, at);
  return 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
}

InputText refused(int line, std::string_view why) {
  InputText result;
  result.error_line = line;
  result.error = std::string(why) + std::string(kSaveAsUtf8);
  return result;
}

InputText checked_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    // U+0000 is valid UTF-8, so a zero byte gets its own message before the sequence check.
    if (text[at] == '\0') return refused(line_at(text, at), "a zero byte, so not UTF-8 text");
    const std::size_t length = utf8_sequence_length(text, at);
    if (length == 0) return refused(line_at(text, at), "not UTF-8 text");
    at += length;
  }
  InputText result;
  result.utf8 = text;
  return result;
}

InputText from_utf16(std::string_view bytes, bool big_endian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  int line = 1;
  // `at + 1 < size` stops before an odd trailing byte, which is reported after the loop.
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const unsigned first = byte_at(bytes, at);
    const unsigned second = byte_at(bytes, at + 1);
    const auto unit = static_cast<char16_t>(big_endian ? first << 8 | second : second << 8 | first);
    // A lone surrogate has no UTF-8 form.
    const bool follows_high = !units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF;
    const bool is_low = unit >= 0xDC00 && unit <= 0xDFFF;
    // The inequality catches both kinds of fault: a low surrogate with no high one before it, and
    // a high one followed by anything but a low. Example: D800 then 0041 gives true and false, so
    // it is refused. A line break is counted only after its unit passes, so the line reported is
    // the one holding the fault.
    if (follows_high != is_low) return refused(line, "UTF-16 text with a broken character");
    if (unit == u'\n') ++line;
    units.push_back(unit);
  }
  // A high surrogate as the last unit has no partner.
  if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) {
    return refused(line, "UTF-16 text with a broken character");
  }
  if (bytes.size() % 2 != 0) return refused(line, "UTF-16 text that ends inside a character");
  // The converted text goes through the UTF-8 check again, which also refuses zero bytes that came
  // from U+0000 units.
  return checked_utf8(text::u16_to_utf8(units));
}

}  // namespace

InputText decode_input_text(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return checked_utf8(bytes.substr(kUtf8Mark.size()));
  if (bytes.starts_with(kUtf16LittleMark)) {
    return from_utf16(bytes.substr(kUtf16LittleMark.size()), false);
  }
  if (bytes.starts_with(kUtf16BigMark)) return from_utf16(bytes.substr(kUtf16BigMark.size()), true);
  return checked_utf8(bytes);
}

}  // namespace torvane::cli
