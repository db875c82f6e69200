// SPDX-License-Identifier: MIT
#include "tools/demo_site.h"

#include <optional>
#include <utility>

#include "tools/byte_range.h"
#include "tools/demo_courses.h"
#include "tools/demo_dwr_calls.h"
#include "tools/demo_sign_in.h"
#include "tools/demo_video_bytes.h"

namespace torvane::tools {
namespace {

// The text between the i-th and the next '/' of `rest`, which has no leading slash.
std::optional<std::string_view> path_segment(std::string_view rest, int index) {
  // Skips `index` slashes; if there are fewer, it gives nothing. The last segment runs to the end
  // of the text. For "123/45/hd.mp4", index 2 gives "hd.mp4" and index 3 gives nothing. A doubled
  // slash yields an empty segment.
  for (int i = 0; i < index; ++i) {
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(slash + 1);
  }
  return rest.substr(0, rest.find('/'));
}

HttpResponse method_not_allowed(std::string_view allowed) {
  HttpResponse response = html_response("<!DOCTYPE html>\n<h1>405 Method Not Allowed</h1>\n", 405);
  // A 405 answer names the methods the path does accept.
  response.extra_headers.emplace_back("Allow", std::string(allowed));
  return response;
}

HttpResponse forbidden_page(std::string_view reason) {
  return html_response(
      "<!DOCTYPE html>\n<h1>403 Forbidden</h1>\n<p>" + std::string(reason) + "</p>\n", 403);
}

}  // namespace

// `base_url_` uses the bound port, so it matches the addresses the pages and lesson answers hand
// out. The token is drawn once for each site. `signer_` exists only for a positive TTL, and its
// presence alone decides whether video addresses are checked.
DemoSite::DemoSite(DemoSiteOptions options, std::uint16_t port)
    : options_(std::move(options)),
      base_url_("http://127.0.0.1:" + std::to_string(port)),
      lesson_token_(new_lesson_token()) {
  if (options_.address_ttl_seconds > 0) {
    signer_.emplace(options_.address_ttl_seconds, options_.clock);
  }
}

// `answer` describes a video body only as a range of its content; here those `length` bytes,
// starting at `first`, are copied into the response body.
HttpResponse DemoSite::respond(const HttpRequest& request) const {
  DemoAnswer answer = this->answer(request);
  if (answer.video) {
    const VideoBody& video = *answer.video;
    std::string& body = answer.response.body;
    body.resize(static_cast<std::size_t>(video.length));
    video.content.copy(video.first, body.data(), body.size());
  }
  return std::move(answer.response);
}

// The two DWR endpoints are matched first and accept only POST; every other path takes GET or
// HEAD. A `honour_range` of false serves the whole video whatever Range is asked for.
DemoAnswer DemoSite::answer(const HttpRequest& request, bool honour_range) const {
  const std::string_view path = request.path;
  if (path == kOutlinePath || path == kLessonPath) {
    if (request.method != "POST") return {method_not_allowed("POST"), std::nullopt};
    if (path == kLessonPath) {
      // Both cookies are required: the session, and the token that an outline answer to a
      // signed-in request sets. A lesson call with only the session, sent before any outline call,
      // is therefore answered as signed out.
      const bool signed_in =
          has_session(request) && request_cookie(request, kLessonTokenCookieName) ==
                                      std::optional<std::string_view>(lesson_token_);
      return {answer_lesson_call(request.body, base_url_, options_.line_ending, signed_in,
                                 signer_ ? &*signer_ : nullptr),
              std::nullopt};
    }
    HttpResponse response = answer_outline_call(request.body, options_.line_ending);
    // The token cookie is handed out only to a request that carries the session.
    if (has_session(request)) {
      response.extra_headers.emplace_back(
          "Set-Cookie", std::string(kLessonTokenCookieName) + "=" + lesson_token_ + "; Path=/");
    }
    return {std::move(response), std::nullopt};
  }
  if (request.method != "GET" && request.method != "HEAD") {
    return {method_not_allowed("GET, HEAD"), std::nullopt};
  }
  constexpr std::string_view kVideo = "/video/";
  if (request.path.substr(0, kVideo.size()) == kVideo) return respond_video(request, honour_range);
  return {respond_page(request), std::nullopt};
}

HttpResponse DemoSite::respond_page(const HttpRequest& request) const {
  const std::string_view path = request.path;
  if (path == "/" || path == "/index.html") return html_response(start_page(base_url_));
  if (path == "/announcement.html") {
    return html_response(announcement_page(options_.announcement, base_url_));
  }
  if (path == "/download.html") return html_response(download_page());
  if (path == "/demo-cookies.txt") {
    HttpResponse response{200, "text/plain; charset=utf-8", demo_cookies_txt(base_url_), {}};
    response.extra_headers.emplace_back("Content-Disposition",
                                        "attachment; filename=\"demo-cookies.txt\"");
    return response;
  }
  constexpr std::string_view kCourses = "/courses/";
  if (path.substr(0, kCourses.size()) == kCourses) {
    std::string_view id = path.substr(kCourses.size());
    // "/courses/123/" is treated like "/courses/123".
    if (!id.empty() && id.back() == '/') id.remove_suffix(1);
    const auto course = DemoCourse::find(id);
    if (!course) return not_found_page();
    return html_response(course_page(*course, base_url_));
  }
  return not_found_page();
}

// /video/<course>/<lesson>/<kind>.<ext>, served only for an address a lesson answer gives.
DemoAnswer DemoSite::respond_video(const HttpRequest& request, bool honour_range) const {
  const std::string_view rest =
      std::string_view(request.path).substr(std::string_view("/video/").size());
  const auto course_id = path_segment(rest, 0);
  const auto lesson_text = path_segment(rest, 1);
  const auto file = path_segment(rest, 2);
  // Exactly three segments are allowed. A fourth one, even an empty one left by a trailing slash,
  // gives 404.
  if (!course_id || !lesson_text || !file || path_segment(rest, 3)) {
    return {not_found_page(), std::nullopt};
  }
  const auto lesson_id = parse_int64(*lesson_text);
  const auto lesson = lesson_id ? DemoCourse::find_lesson(*course_id, *lesson_id) : std::nullopt;
  if (!lesson) return {not_found_page(), std::nullopt};
  // The lesson is checked before sign-in, so an unknown lesson gives 404 rather than 403.
  if (DemoCourse::needs_sign_in(*course_id) && !has_session(request)) {
    return {forbidden_page("Sign in first."), std::nullopt};
  }
  std::optional<VideoKind> kind;
  // The file name must be "<kind name>.<extension>" of some kind, and that lesson must have a
  // video of that kind. Otherwise the answer is 404.
  for (int k = 0; k < kVideoKindCount && !kind; ++k) {
    const auto each = static_cast<VideoKind>(k);
    if (*file == std::string(video_kind_name(each)) + "." + std::string(video_extension(each)) &&
        lesson->has_video[static_cast<std::size_t>(k)]) {
      kind = each;
    }
  }
  if (!kind) return {not_found_page(), std::nullopt};
  // The signature is read from the query of the raw target, while `path` is checked without it.
  if (signer_) {
    const std::size_t question = request.target.find('?');
    const std::string_view query = question == std::string::npos
                                       ? std::string_view()
                                       : std::string_view(request.target).substr(question + 1);
    switch (signer_->check(request.path, query)) {
      case VideoAddressSigner::Verdict::expired:
        return {forbidden_page("This address has expired; ask for the lesson again."),
                std::nullopt};
      case VideoAddressSigner::Verdict::forged:
        return {forbidden_page("This address is not signed."), std::nullopt};
      case VideoAddressSigner::Verdict::valid:
        break;
    }
  }

  // The seed comes from course, lesson and kind, so the same address always yields the same bytes
  // and the same length.
  VideoContent content =
      options_.video_size
          ? VideoContent::generated(demo_video_seed(*course_id, *lesson_id, video_kind_name(*kind)),
                                    *options_.video_size)
          : VideoContent::fixed(fake_video(*kind, *course_id, *lesson_id));
  const std::uint64_t total = content.size();
  // A generated video names its version, as a video host does, so a client can tell that a
  // range it resumes belongs to the file it began; a range asked for another version is
  // answered with the whole file.
  std::string entity_tag;
  // The tag is the seed and the total size in quotes, for example "\"<seed>-1048576\"". Only
  // generated videos served with ranges get one.
  if (options_.video_size && honour_range) {
    entity_tag = "\"" +
                 std::to_string(demo_video_seed(*course_id, *lesson_id, video_kind_name(*kind))) +
                 "-" + std::to_string(total) + "\"";
  }
  const std::string if_range(request.header("If-Range").value_or(""));
  // An If-Range equal to the tag keeps the Range. Any other If-Range value ignores it, so for a
  // fixed video, which has no tag, any non-empty If-Range serves the whole file.
  const bool range_applies = honour_range && (if_range.empty() || if_range == entity_tag);
  const RangeAnswer range =
      range_applies ? answer_range(request.header("Range"), total) : RangeAnswer{};
  if (range.kind == RangeAnswer::Kind::unsatisfiable) {
    HttpResponse response =
        html_response("<!DOCTYPE html>\n<h1>416 Range Not Satisfiable</h1>\n", 416);
    response.extra_headers.emplace_back("Content-Range", "bytes */" + std::to_string(total));
    return {std::move(response), std::nullopt};
  }
  HttpResponse response;
  response.content_type = video_extension(*kind) == "flv" ? "video/x-flv" : "video/mp4";
  // The few-bytes video's answer stays as it always was; only a Range request changes it.
  if (options_.video_size && honour_range)
    response.extra_headers.emplace_back("Accept-Ranges", "bytes");
  if (!entity_tag.empty()) response.extra_headers.emplace_back("ETag", entity_tag);
  VideoBody body{std::move(content), 0, total};
  // For first 100, length 50 and total 1000 this sends "bytes 100-149/1000", and the body covers
  // exactly those 50 bytes.
  if (range.kind == RangeAnswer::Kind::part) {
    response.status = 206;
    response.extra_headers.emplace_back("Content-Range",
                                        "bytes " + std::to_string(range.first) + "-" +
                                            std::to_string(range.first + range.length - 1) + "/" +
                                            std::to_string(total));
    body.first = range.first;
    body.length = range.length;
  }
  return {std::move(response), std::move(body)};
}

// Input that does not parse gets 400. A HEAD gets only the head, with the length of the body it
// would have had, so no video bytes are copied.
std::string DemoSite::respond_raw(std::string_view raw) const {
  const auto request = parse_http_request(raw);
  if (!request) return serialize_response(bad_request_page());
  if (request->method == "HEAD") {
    // Only the length of a video is needed, not its bytes.
    const DemoAnswer head = answer(*request);
    return serialize_response_head(head.response,
                                   head.video ? head.video->length : head.response.body.size());
  }
  return serialize_response(respond(*request));
}

}  // namespace torvane::tools
