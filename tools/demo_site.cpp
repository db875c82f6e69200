// SPDX-License-Identifier: MIT
#include "tools/demo_site.h"

#include <optional>
#include <utility>

#include "tools/demo_courses.h"
#include "tools/demo_dwr_calls.h"
#include "tools/demo_sign_in.h"

namespace torvane::tools {
namespace {

// The text between the i-th and the next '/' of `rest`, which has no leading slash.
std::optional<std::string_view> path_segment(std::string_view rest, int index) {
  for (int i = 0; i < index; ++i) {
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(slash + 1);
  }
  return rest.substr(0, rest.find('/'));
}

HttpResponse method_not_allowed(std::string_view allowed) {
  HttpResponse response = html_response("<!DOCTYPE html>\n<h1>405 Method Not Allowed</h1>\n", 405);
  response.extra_headers.emplace_back("Allow", std::string(allowed));
  return response;
}

}  // namespace

DemoSite::DemoSite(DemoSiteOptions options, std::uint16_t port)
    : options_(std::move(options)),
      base_url_("http://127.0.0.1:" + std::to_string(port)),
      lesson_token_(new_lesson_token()) {}

HttpResponse DemoSite::respond(const HttpRequest& request) const {
  const std::string_view path = request.path;
  if (path == kOutlinePath || path == kLessonPath) {
    if (request.method != "POST") return method_not_allowed("POST");
    if (path == kLessonPath) {
      const bool signed_in =
          has_session(request) && request_cookie(request, kLessonTokenCookieName) ==
                                      std::optional<std::string_view>(lesson_token_);
      return answer_lesson_call(request.body, base_url_, options_.line_ending, signed_in);
    }
    HttpResponse response = answer_outline_call(request.body, options_.line_ending);
    if (has_session(request)) {
      response.extra_headers.emplace_back(
          "Set-Cookie", std::string(kLessonTokenCookieName) + "=" + lesson_token_ + "; Path=/");
    }
    return response;
  }
  if (request.method != "GET" && request.method != "HEAD") return method_not_allowed("GET, HEAD");
  return respond_get(request);
}

HttpResponse DemoSite::respond_get(const HttpRequest& request) const {
  const std::string_view path = request.path;
  if (path == "/" || path == "/index.html") return html_response(start_page(base_url_));
  if (path == "/announcement.html") {
    return html_response(announcement_page(options_.announcement, base_url_));
  }
  if (path == "/download.html") return html_response(download_page());
  constexpr std::string_view kCourses = "/courses/";
  if (path.substr(0, kCourses.size()) == kCourses) {
    std::string_view id = path.substr(kCourses.size());
    if (!id.empty() && id.back() == '/') id.remove_suffix(1);
    const auto course = DemoCourse::find(id);
    if (!course) return not_found_page();
    return html_response(course_page(*course, base_url_));
  }
  constexpr std::string_view kVideo = "/video/";
  if (path.substr(0, kVideo.size()) == kVideo) {
    return respond_video(path.substr(kVideo.size()), has_session(request));
  }
  return not_found_page();
}

// /video/<course>/<lesson>/<kind>.<ext>, served only for an address a lesson answer gives.
HttpResponse DemoSite::respond_video(std::string_view rest, bool has_session) const {
  const auto course_id = path_segment(rest, 0);
  const auto lesson_text = path_segment(rest, 1);
  const auto file = path_segment(rest, 2);
  if (!course_id || !lesson_text || !file || path_segment(rest, 3)) return not_found_page();
  const auto lesson_id = parse_int64(*lesson_text);
  const auto lesson = lesson_id ? DemoCourse::find_lesson(*course_id, *lesson_id) : std::nullopt;
  if (!lesson) return not_found_page();
  if (DemoCourse::needs_sign_in(*course_id) && !has_session) {
    return html_response("<!DOCTYPE html>\n<h1>403 Forbidden</h1>\n<p>Sign in first.</p>\n", 403);
  }
  for (int k = 0; k < kVideoKindCount; ++k) {
    const auto kind = static_cast<VideoKind>(k);
    const std::string name =
        std::string(video_kind_name(kind)) + "." + std::string(video_extension(kind));
    if (*file != name || !lesson->has_video[static_cast<std::size_t>(k)]) continue;
    HttpResponse response;
    response.content_type = video_extension(kind) == "flv" ? "video/x-flv" : "video/mp4";
    response.body = fake_video(kind, *course_id, *lesson_id);
    return response;
  }
  return not_found_page();
}

std::string DemoSite::respond_raw(std::string_view raw) const {
  const auto request = parse_http_request(raw);
  if (!request) return serialize_response(bad_request_page());
  return serialize_response(respond(*request), request->method == "HEAD");
}

}  // namespace torvane::tools
