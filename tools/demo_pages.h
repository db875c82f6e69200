// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "tools/demo_courses.h"
#include "tools/http_message.h"

namespace torvane::tools {

// What the maker's announcement page says.
struct AnnouncementOptions {
  std::string version = "1.0";  // the tool compares it with its own "1.0"
  bool usable = true;           // false writes "假", which stops the tool
  // Every tagged field a second time after the first, with other values, as a page that keeps
  // an old notice below the current one.
  bool tags_twice = false;
  // The notice holds "/n" line-break marks.
  bool notice_line_breaks = false;
};

// The announcement page (UTF-8 HTML); `base_url` is "http://host:port" of the platform.
std::string announcement_page(const AnnouncementOptions& options, std::string_view base_url);

// The start page: a few demo course addresses to paste into the tool.
std::string start_page(std::string_view base_url);

// A course's page, named by its address /courses/<id>.
std::string course_page(const DemoCourse& course, std::string_view base_url);

// The page that `download_url1` of the announcement names.
std::string download_page();

// The few bytes served for a video address.
std::string fake_video(VideoKind kind, std::string_view course_id, std::int64_t lesson_id);

HttpResponse html_response(std::string body, int status = 200);
HttpResponse bad_request_page();
HttpResponse not_found_page();
HttpResponse server_error_page();

}  // namespace torvane::tools
