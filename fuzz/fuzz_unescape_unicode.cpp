// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/com_init.h"
#include "text/codepage.h"
#include "text/unescape_unicode.h"

namespace {

using namespace torvane::text;

// Long texts are decoded in pieces; wherever the literal compiles, the pieces must give what
// one reading of the whole text gives, decoded zeros dropped.
void check_pieces_join(std::string_view text) {
  const auto literal = evaluate_single_quoted_literal(gbk_to_u16(text));
  if (!literal) {
    return;
  }
  std::u16string whole = ecma_unescape(*literal);
  std::erase(whole, u'\0');
  if (percent_unescape(text) != u16_to_ansi(whole)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int depth = torvane::runtime::com_init_depth();
  const Text decoded = unescape_unicode(text);
  if (torvane::runtime::com_init_depth() != depth || decoded.find('\0') != std::string::npos) {
    std::abort();
  }
  (void)decode_js_string_escapes(text);
  check_pieces_join(text);
  if (size > 0 && size % 16 == 0) {  // costly, so only for some inputs
    std::string repeated;
    while (repeated.size() < 40000) {
      repeated.append(text);
    }
    check_pieces_join(repeated);
    (void)unescape_unicode(repeated);
  }
  return 0;
}
