// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "course/video_addresses.h"

namespace torvane::course {

// Fetches the addresses of lessons 0 to count-1 with `fetch`, on up to `jobs` threads at
// once, and hands each result to `deliver` on the calling thread, strictly in lesson order.
// Before waiting for each lesson `keep_going` is asked; once it or `deliver` says false no
// further lesson is started, the running ones are waited for, and nothing more is delivered.
// With one job every lesson is fetched on the calling thread, one after the other.
void fetch_lessons_in_order(int count, int jobs, const std::function<VideoAddresses(int)>& fetch,
                            const std::function<bool()>& keep_going,
                            const std::function<bool(int, const VideoAddresses&)>& deliver);

}  // namespace torvane::course
