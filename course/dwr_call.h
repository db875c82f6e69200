// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "text/text_types.h"

// The two plain-call requests the platform answers: their bodies and where they go.
namespace torvane::course {

using text::Text;

inline constexpr std::string_view outline_body_template =
    "callCount=1&scriptSessionId=${scriptSessionId}190&httpSessionId=&c0-scriptName=PlanNewBean"
    "&c0-methodName=getPlanCourseDetail&c0-id=0&c0-param0=string:123123123&c0-param1=number:0"
    "&c0-param2=null:null&batchId=1234567890123";

inline constexpr std::string_view lesson_body_template =
    "callCount=1&scriptSessionId=${scriptSessionId}190&httpSessionId=&c0-scriptName="
    "LessonLearnBean&c0-methodName=getVideoLearnInfo&c0-id=0&c0-param0=string:kcid"
    "&c0-param1=string:zjid&batchId=1234567890123";

inline constexpr std::string_view lesson_video_path =
    "/dwr/call/plaincall/LessonLearnBean.getVideoLearnInfo.dwr";

// The outline body for a course ID; the ID goes in unchanged.
Text build_outline_body(std::string_view course_id);

// The lesson body: the course ID goes in first, then the lesson ID, both unchanged.
Text build_lesson_body(std::string_view lesson_id, std::string_view course_id);

// "http://" + host[:port] + the lesson call's path.
Text lesson_video_address(std::string_view platform_host);

}  // namespace torvane::course
