// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "text/text_types.h"

namespace torvane::win32 {

// The window's one crossing between the core's GBK text and the UTF-16 of the wide Win32 calls.
std::wstring wide(std::string_view gbk);
text::Text gbk(std::wstring_view wide_text);
// The UTF-8 literals of the tables shared with the other window (menu items, About lines).
std::wstring wide_from_utf8(std::string_view utf8);
// A path or other text that GBK may not hold all of, for the shell's UTF-8 side.
std::string utf8_from_wide(std::wstring_view wide_text);

}  // namespace torvane::win32
