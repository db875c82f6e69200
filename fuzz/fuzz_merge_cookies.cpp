// SPDX-License-Identifier: MIT
// Feeds the cookie routines arbitrary jar and fresh texts and checks what the merged jar must
// look like.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http/cookies.h"
#include "text/gbk_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // A 0xFF byte separates the jar from the fresh cookies; without one, all is the jar.
  const std::size_t cut = input.find('\xFF');
  torvane::text::Text jar(input.substr(0, cut));
  torvane::text::Text fresh(cut == std::string_view::npos ? std::string_view()
                                                          : input.substr(cut + 1));
  const std::size_t input_size = jar.size() + fresh.size();

  const torvane::text::Text merged = torvane::http::merge_cookies(jar, fresh);
  if (merged != jar) std::abort();
  if (fresh.find(' ') != std::string::npos &&
      torvane::text::find_text(fresh, " ") != -1) {  // a space after a lead byte is its trail
    std::abort();
  }
  // Items are never longer than the input they came from, plus one separator each.
  if (jar.size() > 2 * input_size + 2) std::abort();

  const auto items = torvane::text::split_text(jar, "; ");
  for (const auto& item : items) {
    if (std::string_view(item).ends_with("=deleted")) std::abort();
    if (torvane::http::find_in_list(items, item) < 1) std::abort();
    if (&item != &items[static_cast<std::size_t>(torvane::http::find_in_list(items, item) - 1)]) {
      std::abort();  // the merged jar holds each item once
    }
    if (!torvane::http::has_cookie_named(items, torvane::http::cookie_name(item))) std::abort();
  }
  return 0;
}
