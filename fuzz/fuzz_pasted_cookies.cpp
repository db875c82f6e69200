// SPDX-License-Identifier: MIT
// Feeds the reader of pasted sign-in text arbitrary text and checks that it either gives cookies
// the store can keep or refuses with a message, never both.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http/cookies_txt.h"
#include "http/pasted_cookies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const torvane::http::PastedCookies read = torvane::http::read_pasted_cookies(text, "example.com");
  if (read.ok() == read.cookies.empty()) std::abort();
  if (!read.ok() && read.error.empty()) std::abort();
  // What a header or a cURL command gives is made to be stored as it stands.
  if (read.ok() && read.form != torvane::http::PastedForm::kCookiesTxt &&
      !torvane::http::write_cookies_txt(read.cookies)) {
    std::abort();
  }
  return 0;
}
