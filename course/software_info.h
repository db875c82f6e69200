// SPDX-License-Identifier: MIT
#pragma once

#include "text/text_types.h"

namespace torvane::course {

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
