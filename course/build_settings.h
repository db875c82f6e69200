// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace torvane::course {

// The two addresses a build is made for. The defaults come from the CMake cache variables
// TORVANE_ANNOUNCEMENT_URL and TORVANE_PLATFORM_HOST; tests and the CLI pass their own.
struct BuildSettings {
  std::string announcement_url;
  std::string platform_host;  // host[:port] of the platform that answers the lesson call
};

BuildSettings default_build_settings();

}  // namespace torvane::course
