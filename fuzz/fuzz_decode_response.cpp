// SPDX-License-Identifier: MIT
// Feeds decode_response arbitrary bodies, some behind a declaration of one of several character
// sets, and checks that it returns text and leaves the init counter balanced.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "http/decode_response.h"
#include "runtime/com_init.h"
#include "text/regex_object.h"
#include "text/text_types.h"

namespace {

constexpr const char* kCharsets[] = {"utf-8",   "gbk",    "GBK",          "big5",   "shift_jis",
                                     "utf-16",  "utf-32", "iso-2022-jp",  "euc-kr", "gb18030",
                                     "no-such", "x",      "windows-1252", "utf-7",  "scsu"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string body;
  if (size > 0 && data[0] < 2 * std::size(kCharsets)) {
    body = "<html><meta charset=\"" + std::string(kCharsets[data[0] / 2]) + "\">";
    if (data[0] % 2 == 1) body.insert(0, 1030, ' ');  // past the searched bytes
    ++data;
    --size;
  }
  body.append(reinterpret_cast<const char*>(data), size);

  const torvane::text::Bytes bytes(body.begin(), body.end());
  const torvane::text::Text text = torvane::text::text_from_bytes(body);
  const int depth = torvane::runtime::com_init_depth();
  {
    torvane::text::RegexObject regex;
    const torvane::text::Text decoded = torvane::http::decode_response(bytes, text, regex);
    if (decoded.find('\0') != std::string::npos) std::abort();
  }
  if (torvane::runtime::com_init_depth() != depth) std::abort();
  return 0;
}
