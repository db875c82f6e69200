// SPDX-License-Identifier: MIT
#include "http/decode_response.h"

#include <algorithm>
#include <string>
#include <utility>

#include "text/codepage.h"
#include "text/com_init.h"
#include "text/gbk_text.h"
#include "text/pending_events.h"

namespace torvane::http {
namespace {

using text::Bytes;
using text::Text;

// The character-set declaration of an HTML page: "<meta" and "charset=" on one line, at most
// one non-word character before the name.
constexpr std::string_view kCharsetPattern = R"(<meta.+?charset=[^\w]?([-\w]+))";
constexpr long kSearchedBytes = 1024;
// The size of one piece of conversion.
constexpr std::size_t kPiece = 1 << 20;

// The name in lower case without '-', '_' and spaces, so "UTF-8", "utf8" and "Utf_8" compare.
std::string plain_name(std::string_view name) {
  std::string plain;
  for (const char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    plain += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return plain;
}

// Character sets without shift states in which no byte below '0' is ever part of a longer
// character, valid or broken: single-byte sets and the ASCII-based double-byte ones (their
// trailing bytes are '@' or above). A piece may end before any such byte. GB18030 is not
// among them: its four-byte characters hold digits, and ICU lets a broken one take in a byte
// below them.
bool cuts_below_digits(const std::string& plain) {
  static constexpr std::string_view kNames[] = {
      "gbk",   "gb2312", "big5",  "big5hkscs", "shiftjis", "sjis",  "windows31j",
      "cp932", "eucjp",  "euckr", "euccn",     "usascii",  "ascii", "latin1"};
  static constexpr std::string_view kFamilies[] = {"iso8859", "windows125", "cp125", "koi8"};
  return std::find(std::begin(kNames), std::end(kNames), plain) != std::end(kNames) ||
         std::any_of(std::begin(kFamilies), std::end(kFamilies),
                     [&plain](std::string_view family) { return plain.starts_with(family); });
}

}  // namespace

std::optional<Text> charset_to_decode(std::string_view text, text::RegexObject& regex) {
  const Text head = text::left_part(text, kSearchedBytes);
  if (!regex.execute(kCharsetPattern, head)) return std::nullopt;
  Text name = regex.submatch_text(1, 1);
  if (name.empty() || name == "gbk" || name == "gb2312") return std::nullopt;
  // A name no converter knows leaves the text as it is.
  if (!text::charset_to_u16({}, name)) return std::nullopt;
  return name;
}

BodyDecoder::BodyDecoder(Text charset) : charset_(std::move(charset)) {
  const std::string plain = plain_name(charset_);
  // Where the platform's converters cannot resume at a cut, the body converts whole.
  cuts_ = !text::charset_converts_in_pieces() ? Cuts::kNone
          : plain == "utf8"                   ? Cuts::kUtf8
          : cuts_below_digits(plain)          ? Cuts::kBelowDigits
                                              : Cuts::kNone;
}

bool BodyDecoder::starts_character(unsigned char byte) const {
  return cuts_ == Cuts::kUtf8 ? (byte & 0xC0) != 0x80 : byte < '0';
}

void BodyDecoder::add(std::string_view bytes) {
  if (cuts_ == Cuts::kNone) {
    if (!ended_) carry_.append(bytes);
    return;
  }
  while (!bytes.empty() && !ended_) {
    // The last place within one piece's length where a character begins; the end of the bytes
    // is no such place, since the next bytes may continue its last character.
    const std::size_t window = std::min(bytes.size() - 1, kPiece);
    std::size_t cut = window;
    while (cut > 0 && !starts_character(static_cast<unsigned char>(bytes[cut]))) --cut;
    if (cut == 0) {
      // No place to cut: keep the bytes until one comes.
      const std::size_t kept = std::min(bytes.size(), kPiece);
      carry_.append(bytes.substr(0, kept));
      bytes.remove_prefix(kept);
      continue;
    }
    if (carry_.empty()) {
      convert(bytes.substr(0, cut));
    } else {
      carry_.append(bytes.substr(0, cut));
      convert(carry_);
      std::string().swap(carry_);
    }
    bytes.remove_prefix(cut);
  }
}

Text BodyDecoder::finish() {
  if (!ended_ && !carry_.empty()) convert(carry_);
  std::string().swap(carry_);
  return std::move(text_);
}

void BodyDecoder::convert(std::string_view piece) {
  std::optional<std::u16string> decoded = text::charset_to_u16(piece, charset_);
  if (!decoded) return;
  // The decoded body comes back as text, which ends at its first zero character.
  const std::size_t zero = decoded->find(u'\0');
  if (zero != std::u16string::npos) {
    decoded->resize(zero);
    ended_ = true;
  }
  text_ += text::u16_to_gbk(*decoded);
}

Text decode_response(const Bytes& body, std::string_view text, text::RegexObject& regex) {
  text::ComInit com;
  const std::optional<Text> charset = charset_to_decode(text, regex);
  if (!charset) return Text(text);
  BodyDecoder decoder(*charset);
  decoder.reserve(body.size());
  decoder.add(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
  Text decoded = decoder.finish();
  text::process_pending_events();
  return decoded;
}

}  // namespace torvane::http
