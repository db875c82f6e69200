// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/demo_courses.h"
#include "tools/dwr_writer.h"
#include "tools/http_message.h"
#include "tools/video_address_signer.h"

namespace torvane::tools {

inline constexpr std::string_view kOutlinePath =
    "/dwr/call/plaincall/PlanNewBean.getPlanCourseDetail.dwr";
inline constexpr std::string_view kLessonPath =
    "/dwr/call/plaincall/LessonLearnBean.getVideoLearnInfo.dwr";

// The path of one lesson's video file: /video/<course>/<lesson>/<kind>.<ext>.
std::string video_path(std::string_view course_id, std::int64_t lesson_id, VideoKind kind);

// The address of one lesson's video file on the platform at `base_url` ("http://host:port"),
// with an expiry when `signer` is given.
std::string video_address(std::string_view base_url, std::string_view course_id,
                          std::int64_t lesson_id, VideoKind kind,
                          const VideoAddressSigner* signer = nullptr);

// The outline reply: a list of Chapter beans, each with its list of Lesson beans.
std::string outline_reply(const DemoCourse& course, std::string_view batch_id,
                          std::string_view call_id, LineEnding ending);

// The lesson reply: one LessonVideo bean; an address the lesson lacks is null.
std::string lesson_reply(const DemoLesson& lesson, std::string_view course_id,
                         std::string_view base_url, std::string_view batch_id,
                         std::string_view call_id, LineEnding ending,
                         const VideoAddressSigner* signer = nullptr);

// Answers a POST body sent to the outline endpoint. A body that is not the expected call
// gets a DWR exception reply with status 200, as the platform's server does; the course whose
// outline fails gets a 500 page.
HttpResponse answer_outline_call(std::string_view body, LineEnding ending);

// Answers a POST body sent to the lesson endpoint. A lesson of a course that needs signing in
// gets null addresses unless `signed_in`. With a `signer`, the addresses expire.
HttpResponse answer_lesson_call(std::string_view body, std::string_view base_url, LineEnding ending,
                                bool signed_in = false, const VideoAddressSigner* signer = nullptr);

}  // namespace torvane::tools
