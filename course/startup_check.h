// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string_view>

#include "course/announcement.h"
#include "course/fetch_options.h"
#include "course/main_view.h"
#include "course/software_info.h"

namespace torvane::course {

// Reads the announcement page into `info`; announces another version or a stop (and ends the
// process through the view), or reports completion and enables the address box. Runs on the
// start-up thread. `announcement_status`, when given, receives how the page's request ended.
// A page not read within `fetch_bound` counts as unreadable. The page's request takes the proxy
// and time-out of `route`; by default it goes out directly with a 30 s time-out.
void startup_check(MainView& view, SoftwareInfo& info, std::string_view announcement_url,
                   RequestStatus* announcement_status = nullptr,
                   std::chrono::milliseconds fetch_bound = kAnnouncementFetchBound,
                   const FetchOptions& route = {});

}  // namespace torvane::course
