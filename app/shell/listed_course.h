// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "text/text_types.h"

namespace torvane::app {

// The course whose lessons the result list shows. It changes on the window's thread in the
// same update that empties the list for a new course's lessons, so rows and course never part.
struct ListedCourse {
  text::Text course_id;
  std::string page_address;  // UTF-8: the address the course was parsed from
};

}  // namespace torvane::app
