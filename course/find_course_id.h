// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

#include "text/text_types.h"

namespace torvane::course {

using text::Text;

// The course ID of a page address: the first run of six or more digits that starts with 1 to 9
// and lies whole within the address's first 2083 bytes.
std::optional<Text> find_course_id(std::string_view page_address);

}  // namespace torvane::course
