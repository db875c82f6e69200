// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/codepage.h"
#include "text/com_init.h"
#include "text/unescape_unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int depth = torvane::text::com_init_depth();
  const auto decoded = torvane::text::unescape_unicode(text);
  if (torvane::text::com_init_depth() != depth || decoded.find('\0') != std::string::npos) {
    std::abort();
  }
  (void)torvane::text::percent_unescape(text);
  (void)torvane::text::decode_js_string_escapes(text);
  // The strict reading, where it compiles, agrees with the lenient one.
  const std::u16string body = torvane::text::gbk_to_u16(text);
  const auto strict = torvane::text::evaluate_single_quoted_literal(body);
  if (strict &&
      torvane::text::u16_to_ansi(*strict) != torvane::text::decode_js_string_escapes(text) &&
      text.find('\\') != std::string_view::npos) {
    std::abort();
  }
  return 0;
}
