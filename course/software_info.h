// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "text/text_types.h"

namespace torvane::course {

// The program's own version, compared with the one the announcement page names.
inline constexpr std::string_view kOwnVersion = "1.0";

// The tagged fields of the maker's announcement page, filled once by the start-up check.
struct SoftwareInfo {
  text::Text software_name;
  text::Text version;
  text::Text download_url1;
  text::Text download_url2;  // address of the course-outline request
  text::Text usable;
  text::Text notice;
};

}  // namespace torvane::course
