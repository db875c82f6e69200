// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include "text/text_types.h"

namespace torvane::win32 {

// Replaces the clipboard's contents with `gbk_text`: as plain ANSI text (the GBK bytes and
// their terminating zero) and as a Unicode copy. When the clipboard cannot be opened nothing
// changes and nothing is reported. `owner` is the window that holds the clipboard's contents.
void put_on_clipboard(HWND owner, const text::Text& gbk_text);

}  // namespace torvane::win32
