// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace torvane::download {

// A key under which two UTF-8 file names are equal when Windows would take them for the same
// name: "École" and "école", "ΑΘΉΝΑ" and "αθήνα". Windows compares names by mapping each
// character to its upper case; the key may also join a few names Windows keeps apart, which
// costs only a " (2)", never a file written over another.
std::string case_folded(std::string_view utf8);

}  // namespace torvane::download
