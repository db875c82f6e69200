// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace torvane::text {

// Text from the network made safe for a terminal: GBK to UTF-8, control characters (C0, DEL and
// C1) as '?'.
std::string terminal_text(std::string_view gbk);

// The same for text that is UTF-8 already.
std::string terminal_text_utf8(std::string_view utf8);

}  // namespace torvane::text
