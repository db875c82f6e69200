// SPDX-License-Identifier: MIT
#include "tools/demo_dwr_calls.h"

#include <algorithm>
#include <optional>

#include "tools/demo_pages.h"

namespace torvane::tools {
namespace {

// Every DWR reply from this file carries this type, exception replies included.
constexpr std::string_view kScriptContentType = "text/javascript; charset=utf-8";
// Applies to both batchId and c0-id; anything longer is treated as malformed.
constexpr std::size_t kMaxBatchIdDigits = 20;

// An empty text is not all digits, so a present but empty ID is refused.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The status is left at HttpResponse's default; only the type and body are set.
HttpResponse script_response(std::string body) {
  HttpResponse response;
  response.content_type = std::string(kScriptContentType);
  response.body = std::move(body);
  return response;
}

// The fields of one plain call, once the batch itself is known to be sound.
struct PlainCall {
  std::string batch_id;
  std::string call_id;
  std::string param0;
  std::string param1;
};

// Reads the call fields of a plain-call body for `script`.`method`; on failure `reply` holds
// the exception reply the server sends instead.
std::optional<PlainCall> read_plain_call(std::string_view body, std::string_view script,
                                         std::string_view method, LineEnding ending,
                                         std::string& reply) {
  // A body that is not a form is treated like one without a batchId.
  const auto fields = parse_form(body);
  const auto batch_id = fields ? form_value(*fields, "batchId") : std::nullopt;
  // Without a usable batchId there is no batch to name, so the batch-level exception reply is used
  // instead of dwr_exception_reply.
  if (!batch_id || !all_digits(*batch_id) || batch_id->size() > kMaxBatchIdDigits) {
    reply = dwr_batch_exception_reply("java.lang.SecurityException", "Missing or malformed batchId",
                                      ending);
    return std::nullopt;
  }
  PlainCall call;
  call.batch_id = std::string(*batch_id);
  // Call ID "0" stands until c0-id is read, so earlier failures are reported against call 0.
  call.call_id = "0";
  const auto fail = [&](std::string_view message) {
    reply = dwr_exception_reply(call.batch_id, call.call_id, message, ending);
    return std::nullopt;
  };
  // The text must be exactly "1"; a missing field, "01" or "2" all fail.
  if (form_value(*fields, "callCount") != std::optional<std::string_view>("1")) {
    return fail("callCount must be 1");
  }
  const auto call_id = form_value(*fields, "c0-id");
  if (!call_id || !all_digits(*call_id) || call_id->size() > kMaxBatchIdDigits) {
    return fail("Missing or malformed c0-id");
  }
  call.call_id = std::string(*call_id);
  // Both names must match this endpoint's script and method exactly; a body meant for the other
  // endpoint fails here.
  if (form_value(*fields, "c0-scriptName") != std::optional<std::string_view>(script) ||
      form_value(*fields, "c0-methodName") != std::optional<std::string_view>(method)) {
    return fail("No such method on this endpoint");
  }
  const auto param0 = form_value(*fields, "c0-param0");
  const auto param1 = form_value(*fields, "c0-param1");
  // Both parameters must be present, or the call fails before either is stored.
  if (!param0 || !param1) return fail("Missing parameters");
  call.param0 = std::string(*param0);
  call.param1 = std::string(*param1);
  return call;
}

// The value of a typed parameter "type:value", or nothing when the type differs.
std::optional<std::string_view> typed_value(std::string_view param, std::string_view type) {
  // The prefix must be followed by a colon, but the value after it may be empty. Example:
  // "string:1234567" with type "string" gives "1234567"; "number:1" with type "string" gives
  // nothing.
  if (param.size() <= type.size() || param.substr(0, type.size()) != type ||
      param[type.size()] != ':') {
    return std::nullopt;
  }
  return param.substr(type.size() + 1);
}

}  // namespace

std::string video_path(std::string_view course_id, std::int64_t lesson_id, VideoKind kind) {
  // Example: course "1234567", lesson 2200000000 and mp4_hd give
  // "/video/1234567/2200000000/mp4-hd.mp4".
  return "/video/" + std::string(course_id) + "/" + std::to_string(lesson_id) + "/" +
         std::string(video_kind_name(kind)) + "." + std::string(video_extension(kind));
}

std::string video_address(std::string_view base_url, std::string_view course_id,
                          std::int64_t lesson_id, VideoKind kind,
                          const VideoAddressSigner* signer) {
  const std::string path = video_path(course_id, lesson_id, kind);
  // The signer sees only the path, never base_url, and its query is appended directly after the
  // path.
  return std::string(base_url) + path + (signer ? signer->query_for(path) : std::string());
}

std::string outline_reply(const DemoCourse& course, std::string_view batch_id,
                          std::string_view call_id, LineEnding ending) {
  DwrReplyWriter writer;
  std::vector<DwrVar> chapters;
  for (const DemoChapter& chapter : course.chapters()) {
    // Each chapter's bean is added before its lesson list, and each lesson bean after that list,
    // so the writer numbers them in this creation order.
    const DwrVar bean = writer.add_bean("Chapter");
    const DwrVar lessons = writer.add_list();
    writer.set_property(bean, "id", DwrValue::number(chapter.id));
    writer.set_property(bean, "lessons", DwrValue::var(lessons));
    writer.set_property(bean, "position", DwrValue::number(chapter.position));
    writer.set_property(bean, "title", DwrValue::string(chapter.title));
    for (const DemoLesson& lesson : chapter.lessons) {
      const DwrVar item = writer.add_bean("Lesson");
      // The lesson is appended to its chapter's list before its properties are set.
      writer.append(lessons, DwrValue::var(item));
      writer.set_property(item, "duration", DwrValue::number(lesson.duration_seconds));
      writer.set_property(item, "hasReferences", DwrValue::boolean(lesson.has_references));
      writer.set_property(item, "id", DwrValue::number(lesson.id));
      writer.set_property(item, "lastLearnedTime",
                          lesson.last_learned_time ? DwrValue::number(*lesson.last_learned_time)
                                                   : DwrValue::null());
      writer.set_property(item, "lessonName", DwrValue::string(lesson.name));
      writer.set_property(item, "position", DwrValue::number(lesson.position));
    }
    // The chapter beans are kept so they can be appended once the top list exists.
    chapters.push_back(bean);
  }
  // The result list is numbered last, as the server converts it after its members.
  const DwrVar top = writer.add_list();
  for (const DwrVar chapter : chapters) writer.append(top, DwrValue::var(chapter));
  return writer.callback_reply(batch_id, call_id, DwrValue::var(top), ending);
}

std::string lesson_reply(const DemoLesson& lesson, std::string_view course_id,
                         std::string_view base_url, std::string_view batch_id,
                         std::string_view call_id, LineEnding ending,
                         const VideoAddressSigner* signer) {
  DwrReplyWriter writer;
  const DwrVar bean = writer.add_bean("LessonVideo");
  writer.set_property(bean, "duration", DwrValue::number(lesson.duration_seconds));
  writer.set_property(bean, "lessonId", DwrValue::number(lesson.id));
  writer.set_property(bean, "name", DwrValue::string(lesson.name));
  // Walks every kind by its integer value, which relies on kVideoKindCount matching the number of
  // enumerators.
  for (int k = 0; k < kVideoKindCount; ++k) {
    const auto kind = static_cast<VideoKind>(k);
    writer.set_property(
        bean, video_property_name(kind),
        lesson.has_video[static_cast<std::size_t>(k)]
            ? DwrValue::string(video_address(base_url, course_id, lesson.id, kind, signer))
            : DwrValue::null());
  }
  // The bean itself is the callback's value; no list wraps it.
  return writer.callback_reply(batch_id, call_id, DwrValue::var(bean), ending);
}

// The checks run in order: call shape, parameter types, course existence, then the failing
// outline. An unknown course ID therefore gets an exception reply, while only a found course whose
// outline fails gets the 500 page.
HttpResponse answer_outline_call(std::string_view body, LineEnding ending) {
  std::string reply;
  const auto call = read_plain_call(body, "PlanNewBean", "getPlanCourseDetail", ending, reply);
  if (!call) return script_response(std::move(reply));
  const auto course_id = typed_value(call->param0, "string");
  const auto number = typed_value(call->param1, "number");
  // The second parameter must be a number that parse_int64 accepts, but its value is not used
  // further.
  if (!course_id || !number || !parse_int64(*number)) {
    return script_response(dwr_exception_reply(
        call->batch_id, call->call_id, "Expected (string courseId, number type, ...)", ending));
  }
  const auto course = DemoCourse::find(*course_id);
  if (!course) {
    return script_response(
        dwr_exception_reply(call->batch_id, call->call_id, "No such course", ending));
  }
  if (course->outline_fails()) return server_error_page();
  return script_response(outline_reply(*course, call->batch_id, call->call_id, ending));
}

HttpResponse answer_lesson_call(std::string_view body, std::string_view base_url, LineEnding ending,
                                bool signed_in, const VideoAddressSigner* signer) {
  std::string reply;
  const auto call = read_plain_call(body, "LessonLearnBean", "getVideoLearnInfo", ending, reply);
  if (!call) return script_response(std::move(reply));
  const auto lesson_text = typed_value(call->param0, "string");
  const auto course_id = typed_value(call->param1, "string");
  if (!lesson_text || !course_id) {
    return script_response(dwr_exception_reply(
        call->batch_id, call->call_id, "Expected (string lessonId, string courseId)", ending));
  }
  const auto lesson_id = parse_int64(*lesson_text);
  // A lesson ID that does not parse is reported the same way as a lesson that does not exist.
  auto lesson = lesson_id ? DemoCourse::find_lesson(*course_id, *lesson_id) : std::nullopt;
  if (!lesson) {
    return script_response(dwr_exception_reply(call->batch_id, call->call_id,
                                               "No such lesson in this course", ending));
  }
  // The lesson is a local copy, so clearing it affects only this reply; lesson_reply then writes
  // null for all six addresses.
  if (DemoCourse::needs_sign_in(*course_id) && !signed_in) lesson->has_video.fill(false);
  return script_response(
      lesson_reply(*lesson, *course_id, base_url, call->batch_id, call->call_id, ending, signer));
}

}  // namespace torvane::tools
