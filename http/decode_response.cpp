// SPDX-License-Identifier: MIT
#include "http/decode_response.h"

#include <algorithm>
#include <string>
#include <utility>

#include "runtime/com_init.h"
#include "runtime/pending_events.h"
#include "text/codepage.h"
#include "text/gbk_text.h"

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
// Past this size the text's buffer grows straight to the limit instead of doubling, so a long
// text is copied once, while it is still short, and not again near the limit.
constexpr std::size_t kDoublingEnds = 32 << 20;

bool is_first_half(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }

// The length of the longest start of `gbk` that ends between characters and holds at most
// `room` bytes. Text from the converter is well formed: 0x81 to 0xFE lead a pair.
std::size_t whole_characters_within(std::string_view gbk, std::size_t room) {
  std::size_t end = 0;
  while (end < gbk.size()) {
    const std::size_t width = static_cast<unsigned char>(gbk[end]) >= 0x81 ? 2 : 1;
    if (end + width > room) break;
    end += width;
  }
  return std::min(end, gbk.size());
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

BodyDecoder::BodyDecoder(Text charset, std::size_t max_text)
    : decoder_(text::CharsetDecoder::open(charset)), max_text_(max_text) {}

void BodyDecoder::add(std::string_view bytes) {
  while (!bytes.empty() && !ended_) {
    const std::size_t piece = std::min(bytes.size(), kPiece);
    convert(bytes.substr(0, piece), false);
    bytes.remove_prefix(piece);
  }
}

Text BodyDecoder::finish() {
  if (!ended_) convert({}, true);
  decoder_.reset();
  std::u16string().swap(units_);
  return std::move(text_);
}

void BodyDecoder::convert(std::string_view piece, bool last) {
  if (!decoder_) {
    ended_ = true;
    return;
  }
  decoder_->decode(piece, last, units_);
  // The decoded body comes back as text, which ends at its first zero character.
  const std::size_t zero = units_.find(u'\0');
  if (zero != std::u16string::npos) {
    units_.resize(zero);
    last = true;
    ended_ = true;
  }
  // A first half at the end waits for the second, so the pair converts as one character.
  const std::size_t ready =
      !last && !units_.empty() && is_first_half(units_.back()) ? units_.size() - 1 : units_.size();
  append_within_limit(text::u16_to_gbk(std::u16string_view(units_).substr(0, ready)));
  units_.erase(0, ready);
}

void BodyDecoder::append_within_limit(std::string_view gbk) {
  const std::size_t room = max_text_ - text_.size();
  if (gbk.size() > room) {
    gbk = gbk.substr(0, whole_characters_within(gbk, room));
    ended_ = true;
  }
  // The text doubles as it grows, then takes room for the limit at once; pages of that room
  // not yet written cost no memory.
  const std::size_t needed = text_.size() + gbk.size();
  if (needed > text_.capacity()) {
    const std::size_t doubled = 2 * text_.capacity();
    text_.reserve(
        std::min(std::max(needed, doubled > kDoublingEnds ? max_text_ : doubled), max_text_));
  }
  text_ += gbk;
}

Text decode_response(const Bytes& body, std::string_view text, text::RegexObject& regex) {
  runtime::ComInit com;
  const std::optional<Text> charset = charset_to_decode(text, regex);
  if (!charset) return Text(text);
  // No converter makes a body more than four times as long in GBK.
  BodyDecoder decoder(*charset, 4 * body.size() + 16);
  decoder.reserve(body.size());
  decoder.add(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
  Text decoded = decoder.finish();
  runtime::process_pending_events();
  return decoded;
}

}  // namespace torvane::http
