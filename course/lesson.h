// SPDX-License-Identifier: MIT
#pragma once

#include "course/video_addresses.h"
#include "text/text_types.h"

namespace torvane::course {

// One lesson of a course outline, GBK: its place in the outline (from 1), its name (empty when
// the outline gave it none, or a blank one), its ID, and the addresses found for it (all empty
// until its lesson request has answered).
struct Lesson {
  int number = 0;
  Text name;
  Text id;
  VideoAddresses videos;
};

}  // namespace torvane::course
