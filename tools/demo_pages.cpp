// SPDX-License-Identifier: MIT
// The page texts below are UTF-8, as the platform serves them.
#include "tools/demo_pages.h"

#include "tools/demo_dwr_calls.h"
#include "tools/demo_sign_in.h"

namespace torvane::tools {
namespace {

// Text made safe to stand in HTML.
std::string escape_html(std::string_view text) {
  // A single pass over the text, so "&" in the input becomes "&amp;" once and is never escaped
  // twice. Example: "a<b" becomes "a&lt;b". Bytes of UTF-8 text pass unchanged, since only ASCII
  // characters are matched.
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The title is escaped here, but the body is inserted as given; callers must escape what they put
// in it.
std::string page(std::string_view title, std::string_view body) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<title>" + escape_html(title) + "</title>\n</head>\n<body>\n";
  out += body;
  out += "</body>\n</html>\n";
  return out;
}

std::string tagged(std::string_view tag, std::string_view value) {
  // Neither tag nor value is escaped. Example: tagged("软件版本", "1.2") gives
  // "<p>[软件版本]1.2[/软件版本]</p>\n".
  return "<p>[" + std::string(tag) + "]" + std::string(value) + "[/" + std::string(tag) + "]</p>\n";
}

// The six fields always appear in this order, with the software name fixed.
std::string announcement_fields(std::string_view version, std::string_view url1,
                                std::string_view url2, std::string_view usable,
                                std::string_view notice) {
  std::string out;
  out += tagged("软件名称", "Torvane");
  out += tagged("软件版本", version);
  out += tagged("软件下载地址1", url1);
  out += tagged("软件下载地址2", url2);
  out += tagged("软件是否可以使用", usable);
  out += tagged("软件公告", notice);
  return out;
}

struct ListedCourse {
  std::string_view id;
  std::string_view note;
};

// The start page lists these courses in this order; the paid course is not among them and is
// described separately below the list.
constexpr ListedCourse kListedCourses[] = {
    {kDemoCourseId, "普通课程"},
    {"7654321", "普通课程"},
    {kAwkwardNamesCourseId, "名称含引号、反斜杠、空格、空名称和 GBK 以外的字符"},
    {kMissingFieldsCourseId, "部分课时缺少视频地址"},
    {kServerErrorCourseId, "课程目录请求返回 HTTP 500"},
    {kBenchCourseId, "200 课时"},
    {kLargeCourseId, "2000 课时"},
};

}  // namespace

std::string announcement_page(const AnnouncementOptions& options, std::string_view base_url) {
  const std::string url1 = std::string(base_url) + "/download.html";
  const std::string url2 = std::string(base_url) + std::string(kOutlinePath);
  // The line breaks are the two characters "/n" inside the text, not newline characters.
  const std::string_view notice = options.notice_line_breaks
                                      ? "欢迎使用 Torvane/n演示平台只在本机运行/n祝学习愉快"
                                      : "欢迎使用 Torvane 演示平台";
  // The values stand as they are, unescaped: the tool reads the text between the tags.
  std::string body = "<h1>软件公告</h1>\n";
  // The usable flag becomes one of two fixed words rather than a number or boolean literal.
  body += announcement_fields(options.version, url1, url2, options.usable ? "真" : "假", notice);
  // The current field set always comes first, and the old set follows it under its own heading.
  if (options.tags_twice) {
    body += "<h2>旧公告</h2>\n";
    body += announcement_fields("0.9", "http://127.0.0.1:9/old-download.html",
                                "http://127.0.0.1:9/old-outline.dwr", "假", "旧公告");
  }
  return page("Torvane 软件公告", body);
}

std::string start_page(std::string_view base_url) {
  std::string body =
      "<h1>Torvane 演示平台</h1>\n<p>把下面的课程地址粘贴到 Torvane 中解析：</p>\n<ul>\n";
  for (const ListedCourse& listed : kListedCourses) {
    // Escaped both in the href attribute and in the visible text, since base_url comes from
    // outside this file.
    const std::string address = std::string(base_url) + "/courses/" + std::string(listed.id);
    body += "<li><a href=\"" + escape_html(address) + "\">" + escape_html(address) + "</a> " +
            escape_html(listed.note) + "</li>\n";
  }
  body += "</ul>\n";
  // The whole road to the paid course: what a browser would give after signing in.
  body += "<h2>付费课程的登录</h2>\n<p>课程 " + std::string(kPaidCourseId) +
          " 只把视频地址给已登录的请求。在 Torvane 的“账号”页用下面任一种方式登录：</p>\n<ul>\n"
          "<li>导入 cookies.txt：<a href=\"/demo-cookies.txt\" download>demo-cookies.txt</a></li>\n"
          "<li>粘贴 Cookie：<code>" +
          escape_html(demo_cookie_header()) + "</code></li>\n</ul>\n<pre>" +
          escape_html(demo_cookies_txt(base_url)) + "</pre>\n";
  // The link itself is relative, while the visible text shows the full address.
  body += "<p>公告页：<a href=\"/announcement.html\">" + escape_html(base_url) +
          "/announcement.html</a></p>\n";
  return page("Torvane 演示平台", body);
}

std::string course_page(const DemoCourse& course, std::string_view base_url) {
  std::string body = "<h1>" + escape_html(course.title()) + "</h1>\n<p>课程 ID：" +
                     escape_html(course.id()) + "，共 " + std::to_string(course.lesson_count()) +
                     " 课时</p>\n";
  for (const DemoChapter& chapter : course.chapters()) {
    body += "<h2>" + escape_html(chapter.title) + "</h2>\n<ol>\n";
    for (const DemoLesson& lesson : chapter.lessons) {
      body += "<li>" + escape_html(lesson.name) + "</li>\n";
    }
    body += "</ol>\n";
  }
  // The link goes back to the start page at base_url plus "/".
  body += "<p><a href=\"" + escape_html(base_url) + "/\">返回首页</a></p>\n";
  return page(course.title(), body);
}

std::string download_page() {
  return page("Torvane 下载", "<h1>Torvane 下载</h1>\n<p>演示平台没有可下载的新版本。</p>\n");
}

std::string fake_video(VideoKind kind, std::string_view course_id, std::int64_t lesson_id) {
  // A real container signature, then a line saying what this stands for.
  std::string out = video_extension(kind) == "flv" ? std::string("FLV\x01\x05\x00\x00\x00\x09", 9)
                                                   : std::string(
                                                         "\x00\x00\x00\x18"
                                                         "ftypmp42",
                                                         12);
  // The trailing line names the course, lesson and kind, so each fake file differs.
  out += "demo video " + std::string(course_id) + "/" + std::to_string(lesson_id) + "/" +
         std::string(video_kind_name(kind)) + "\n";
  return out;
}

HttpResponse html_response(std::string body, int status) {
  HttpResponse response;
  response.status = status;
  response.content_type = "text/html; charset=utf-8";
  response.body = std::move(body);
  return response;
}

HttpResponse bad_request_page() {
  // A bare document not wrapped by page(), so it has no head or title.
  return html_response("<!DOCTYPE html>\n<h1>400 Bad Request</h1>\n", 400);
}

HttpResponse not_found_page() {
  return html_response(page("404 Not Found", "<h1>404 Not Found</h1>\n"), 404);
}

// This HTML page is what answer_outline_call returns in place of a script reply for the failing
// course.
HttpResponse server_error_page() {
  return html_response(
      page("500 Internal Server Error",
           "<h1>HTTP Status 500 - Internal Server Error</h1>\n<p>The server encountered an "
           "internal error that prevented it from fulfilling this request.</p>\n"),
      500);
}

}  // namespace torvane::tools
