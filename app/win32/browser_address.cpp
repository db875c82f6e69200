// SPDX-License-Identifier: MIT
#include "app/win32/browser_address.h"

#include <algorithm>
#include <array>

namespace torvane::win32 {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char expected, char actual) {
    const char lower =
        actual >= 'A' && actual <= 'Z' ? static_cast<char>(actual - 'A' + 'a') : actual;
    return lower == expected;
  });
}

}  // namespace

bool is_web_address(std::string_view address) {
  constexpr std::array<std::string_view, 2> kSchemes = {"http://", "https://"};
  return std::any_of(kSchemes.begin(), kSchemes.end(), [&](std::string_view scheme) {
    return starts_with_ignoring_case(address, scheme) && address.size() > scheme.size();
  });
}

}  // namespace torvane::win32
