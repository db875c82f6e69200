// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace torvane::text {

// Text from the network made safe for a terminal: GBK to UTF-8, control characters (C0, DEL and
// C1) as '?'.
std::string terminal_text(std::string_view gbk);

}  // namespace torvane::text
