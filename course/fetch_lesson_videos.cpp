// SPDX-License-Identifier: MIT
#include <thread>

#include "course/dwr_call.h"
#include "course/fetch_lesson_videos.h"

namespace torvane::course {

VideoAddresses fetch_lesson_videos(std::string_view lesson_id, std::string_view course_id,
                                   std::string_view platform_host, RequestStatus* status,
                                   const FetchOptions& options) {
  if (options.pause.count() > 0) std::this_thread::sleep_for(options.pause);
  CallResult call = send_platform_call(lesson_video_address(platform_host),
                                       build_lesson_body(lesson_id, course_id), options);
  if (status != nullptr) *status = {std::move(call.status_text), call.outcome};
  return read_video_addresses(call.answer);
}

}  // namespace torvane::course
