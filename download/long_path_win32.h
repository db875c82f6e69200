// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// Paths as Windows' wide-character file calls take them, so that a name in any script and a path
// past 260 characters open as they do in Explorer. Windows only.
namespace torvane::download {

std::wstring wide_from_utf8(std::string_view text);
std::string utf8_from_wide(std::wstring_view text);

// The full path with the prefix that lifts the 260-character limit: "\\?\C:\..." or
// "\\?\UNC\server\share\...". A path with that prefix, or a device path ("\\.\..."), is kept as
// it stands apart from '/' becoming '\'; a relative path is taken from the current folder.
std::wstring long_path(std::string_view utf8_path);

}  // namespace torvane::download
