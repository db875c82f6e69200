// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "course/fetch_options.h"
#include "course/video_addresses.h"
#include "text/text_types.h"

namespace torvane::course {

// Asks the platform for one lesson's addresses. A failed request gives six empty addresses.
// `status`, when given, receives how the request ended.
[[nodiscard]] VideoAddresses fetch_lesson_videos(std::string_view lesson_id,
                                                 std::string_view course_id,
                                                 std::string_view platform_host,
                                                 RequestStatus* status = nullptr,
                                                 const FetchOptions& options = {});

}  // namespace torvane::course
