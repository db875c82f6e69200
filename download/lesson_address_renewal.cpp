// SPDX-License-Identifier: MIT
#include "download/lesson_address_renewal.h"

#include "course/fetch_lesson_videos.h"
#include "download/handoff_plan.h"
#include "text/codepage.h"

namespace torvane::download {

std::optional<std::string> LessonAddressRenewal::renew_address(const DownloadTask& task) {
  // The IDs are digits, which GBK and UTF-8 write alike; converted all the same, as the core
  // reads GBK.
  const course::VideoAddresses videos = course::fetch_lesson_videos(
      text::utf8_to_gbk(task.lesson_id), text::utf8_to_gbk(task.course_id), platform_host_, nullptr,
      fetch_);
  const text::Text& address = videos.address(task.quality);
  if (address.empty()) return std::nullopt;
  return handoff_address(address);
}

}  // namespace torvane::download
