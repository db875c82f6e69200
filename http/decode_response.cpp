// SPDX-License-Identifier: MIT
#include "http/decode_response.h"

#include <optional>
#include <string>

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

// `body` decoded from the character set `name` and given as GBK text; nothing when no
// converter knows the name.
std::optional<Text> decode_from_charset(std::string_view body, const Text& name) {
  std::optional<std::u16string> decoded = text::charset_to_u16(body, name);
  if (!decoded) return std::nullopt;
  // The decoded string comes back as text, which ends at its first zero character.
  return text::u16_to_gbk(std::u16string_view(*decoded).substr(0, decoded->find(u'\0')));
}

}  // namespace

void decode_response_in_place(std::string_view body, Text& text, text::RegexObject& regex) {
  text::ComInit com;
  const Text head = text::left_part(text, kSearchedBytes);
  if (!regex.execute(kCharsetPattern, head)) return;
  const Text name = regex.submatch_text(1, 1);
  if (!name.empty() && name != "gbk" && name != "gb2312") {
    if (auto decoded = decode_from_charset(body, name)) text = std::move(*decoded);
  }
  text::process_pending_events();
}

Text decode_response(const Bytes& body, std::string_view text, text::RegexObject& regex) {
  Text result(text);
  decode_response_in_place(
      std::string_view(reinterpret_cast<const char*>(body.data()), body.size()), result, regex);
  return result;
}

}  // namespace torvane::http
