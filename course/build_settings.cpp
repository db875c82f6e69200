// SPDX-License-Identifier: MIT
#include "course/build_settings.h"

#ifndef TORVANE_ANNOUNCEMENT_URL
#error "TORVANE_ANNOUNCEMENT_URL must come from the build"
#endif
#ifndef TORVANE_PLATFORM_HOST
#error "TORVANE_PLATFORM_HOST must come from the build"
#endif

namespace torvane::course {

BuildSettings default_build_settings() {
  return BuildSettings{TORVANE_ANNOUNCEMENT_URL, TORVANE_PLATFORM_HOST};
}

}  // namespace torvane::course
