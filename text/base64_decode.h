// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "text/text_types.h"

namespace torvane::text {

// Decodes Base64 group by group; a character outside the alphabet stops its group early.
Bytes base64_decode(std::string_view text, bool strip_trailing_zeros = false);

}  // namespace torvane::text
