// SPDX-License-Identifier: MIT
#include "http/decode_response.h"

#include <unicode/ucnv.h>

#include <memory>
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

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// `body` decoded from the character set `name` and given as GBK text; nothing when no
// converter knows the name.
std::optional<Text> decode_from_charset(std::string_view body, const Text& name) {
  for (const char c : name) {
    // Converter names are plain ASCII; anything else cannot name one.
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr converter(ucnv_open(name.c_str(), &status));
  if (U_FAILURE(status) || !converter) return std::nullopt;

  std::u16string decoded;
  decoded.reserve(body.size());
  const char* source = body.data();
  const char* const source_end = source + body.size();
  UChar buffer[8192];
  for (;;) {
    UChar* target = buffer;
    status = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &target, buffer + std::size(buffer), &source, source_end,
                   nullptr, true, &status);
    decoded.append(buffer, target);
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
  }
  // The decoded string comes back as text, which ends at its first zero character.
  const std::size_t zero = decoded.find(u'\0');
  if (zero != std::u16string::npos) decoded.resize(zero);
  return text::u16_to_gbk(decoded);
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
