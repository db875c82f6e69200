// SPDX-License-Identifier: MIT
#include "tools/demo_site.h"

#include <gtest/gtest.h>

#include <regex>

#include "tools/demo_courses.h"
#include "tools/demo_dwr_calls.h"
#include "tools/demo_sign_in.h"

namespace torvane::tools {
namespace {

// Only used to build absolute addresses. These tests call respond directly, so no socket is
// opened.
constexpr std::uint16_t kPort = 4321;

// The form a DWR client posts for a course outline, with the course ID as string parameter 0; the
// batch ID is echoed in replies.
std::string outline_body(std::string_view course_id) {
  return "callCount=1&scriptSessionId=${scriptSessionId}190&httpSessionId=&c0-scriptName="
         "PlanNewBean&c0-methodName=getPlanCourseDetail&c0-id=0&c0-param0=string:" +
         std::string(course_id) + "&c0-param1=number:0&c0-param2=null:null&batchId=1234567890123";
}

// The lesson ID comes first and the course ID second; the "IDs swapped" case depends on that
// order.
std::string lesson_body(std::string_view lesson_id, std::string_view course_id) {
  return "callCount=1&scriptSessionId=${scriptSessionId}190&httpSessionId=&c0-scriptName="
         "LessonLearnBean&c0-methodName=getVideoLearnInfo&c0-id=0&c0-param0=string:" +
         std::string(lesson_id) + "&c0-param1=string:" + std::string(course_id) +
         "&batchId=1234567890123";
}

HttpRequest post(std::string_view path, std::string body) {
  HttpRequest request;
  request.method = "POST";
  // These requests have no query, so target and path are the same.
  request.target = request.path = std::string(path);
  request.version = "HTTP/1.1";
  request.body = std::move(body);
  return request;
}

HttpRequest get(std::string_view path) {
  HttpRequest request;
  request.method = "GET";
  request.target = request.path = std::string(path);
  request.version = "HTTP/1.1";
  return request;
}

// Picks one to four UTF-8 bytes by the code point's range. Example: U+4E2D is below 0x10000, so it
// becomes E4 B8 AD.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes the JavaScript string escapes of a reply into UTF-8, as a client does before it
// reads names.
std::string decode_js(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash at the very end has nothing to escape and is copied as is.
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char e = s[++i];
    if (e == 'u' && i + 4 < s.size()) {
      char32_t unit =
          static_cast<char32_t>(std::stoul(std::string(s.substr(i + 1, 4)), nullptr, 16));
      i += 4;
      if (unit >= 0xD800 && unit < 0xDC00 && i + 6 < s.size() && s[i + 1] == '\\' &&
          s[i + 2] == 'u') {
        const auto low =
            static_cast<char32_t>(std::stoul(std::string(s.substr(i + 3, 4)), nullptr, 16));
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 6;
      }
      append_utf8(out, unit);
    } else {
      // Besides n, r and t, an escape yields the character itself, so "\\", "\"" and "\/" lose
      // their backslash.
      out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
    }
  }
  return out;
}

// Finds marker from `from` on, ignoring ASCII case; npos when it is absent or longer than what
// remains.
std::size_t find_ci(std::string_view text, std::string_view marker, std::size_t from) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  for (std::size_t i = from; i + marker.size() <= text.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < marker.size() && match; ++k) {
      match = lower(text[i + k]) == lower(marker[k]);
    }
    if (match) return i;
  }
  return std::string_view::npos;
}

std::string trim_spaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// Every trimmed, non-empty text between the markers, scanning forward without case.
std::vector<std::string> between_all(std::string_view text, std::string_view start,
                                     std::string_view end) {
  // Stops when either marker is missing. After an empty piece the search resumes just past the
  // start marker; after a kept piece it resumes at the end marker.
  std::vector<std::string> out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t s = find_ci(text, start, pos);
    if (s == std::string_view::npos) break;
    const std::size_t c = s + start.size();
    const std::size_t e = find_ci(text, end, c);
    if (e == std::string_view::npos) break;
    const std::string piece = trim_spaces(text.substr(c, e - c));
    if (piece.empty()) {
      pos = c;
    } else {
      out.push_back(piece);
      pos = e;
    }
  }
  return out;
}

// Names and IDs are collected separately, so a reply can yield different counts of each.
struct ClientRows {
  std::vector<std::string> names;
  std::vector<std::string> ids;
};

// Reads an outline reply the way the tool does: names between .lessonName=" and ";, IDs as
// id=...; inside each stretch from hasReferences to lastLearnedTime.
ClientRows read_like_the_client(const std::string& reply) {
  // Escapes are decoded first, so names come out as UTF-8 that can be compared with the course's
  // own names.
  const std::string decoded = decode_js(reply);
  ClientRows rows;
  rows.names = between_all(decoded, ".lessonName=\"", "\";");
  for (const std::string& stretch : between_all(decoded, "hasReferences", "lastLearnedTime")) {
    const std::size_t id = stretch.find("id=");
    const std::size_t end = id == std::string::npos ? id : stretch.find(';', id);
    // A stretch without "id=" or a following ';' still gives one entry, an empty string, so IDs
    // stay one per stretch.
    rows.ids.push_back(end == std::string::npos ? "" : stretch.substr(id + 3, end - id - 3));
  }
  return rows;
}

std::vector<DemoLesson> all_lessons(std::string_view course_id) {
  std::vector<DemoLesson> lessons;
  // The result is dereferenced without a check, so callers pass known course IDs.
  const auto course = DemoCourse::find(course_id);
  for (const DemoChapter& chapter : course->chapters()) {
    lessons.insert(lessons.end(), chapter.lessons.begin(), chapter.lessons.end());
  }
  return lessons;
}

// Each piece keeps its '\n', so "\r\n" and "\n" endings stay visible to the tests; the last piece
// may have none.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    lines.emplace_back(text.substr(0, eol == std::string_view::npos ? text.size() : eol + 1));
    text.remove_prefix(lines.back().size());
  }
  return lines;
}

class DemoSiteTest : public ::testing::Test {
 protected:
  DemoSite site{DemoSiteOptions{}, kPort};
};

// The missing-fields course has one chapter of four lessons. So s0 is the chapter, s1 its lesson
// array, s2 to s5 the lessons and s6 the result list. Head lines and the callback end in "\n", the
// declaration lines in "\r\n".
TEST_F(DemoSiteTest, OutlineReplyHasTheServersShape) {
  const HttpResponse response =
      site.respond(post(kOutlinePath, outline_body(kMissingFieldsCourseId)));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.content_type, "text/javascript; charset=utf-8");
  const auto lines = lines_of(response.body);
  // Head, the declarations with the chapter, the lesson list, four lessons, the result list
  // and the callback.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "throw 'allowScriptTagRemoting is false.';\n");
  EXPECT_EQ(lines[1], "//#DWR-INSERT\n");
  EXPECT_EQ(lines[2], "//#DWR-REPLY\n");
  EXPECT_TRUE(std::regex_match(
      lines[3],
      std::regex("var s0=new Chapter\\(\\);var s1=\\[\\];(var s[2-5]=new Lesson\\(\\);){4}"
                 "var s6=\\[\\];s0\\.id=\\d+;s0\\.lessons=s1;s0\\.position=1;"
                 "s0\\.title=\"(\\\\u[0-9A-F]{4}|[ -~])+\";\r\n")))
      << lines[3];
  EXPECT_EQ(lines[4], "s1[0]=s2;s1[1]=s3;s1[2]=s4;s1[3]=s5;\r\n");
  // Lesson fields come in alphabetical order, and the \1 back-reference ties every field in a line
  // to the same variable. IDs have at least ten digits.
  const std::regex lesson(
      "s(\\d)\\.duration=\\d+;s\\1\\.hasReferences=(true|false);s\\1\\.id=\\d{10,};"
      "s\\1\\.lastLearnedTime=(null|\\d+);s\\1\\.lessonName=\"[^\"]*\";s\\1\\.position=\\d;\r\n");
  for (int i = 5; i <= 8; ++i) {
    EXPECT_TRUE(std::regex_match(lines[static_cast<std::size_t>(i)], lesson)) << lines[i];
  }
  // The last lesson line must belong to s5, so the lessons are written in variable order.
  EXPECT_EQ(lines[8].substr(0, 3), "s5.");
  EXPECT_EQ(lines[9], "s6[0]=s0;\r\n");
  EXPECT_EQ(lines[10], "dwr.engine._remoteHandleCallback('1234567890123','0',s6);\n");
}

// With crlf the three head lines and the callback also end in "\r\n".
TEST(DemoSite, LineEndingOptionChangesHeadAndLastLine) {
  DemoSiteOptions options;
  options.line_ending = LineEnding::crlf;
  const DemoSite site(options, kPort);
  const std::string body = site.respond(post(kOutlinePath, outline_body(kDemoCourseId))).body;
  EXPECT_EQ(body.rfind("throw 'allowScriptTagRemoting is false.';\r\n//#DWR-INSERT\r\n"
                       "//#DWR-REPLY\r\nvar s0=",
                       0),
            0u);
  const std::string tail = "dwr.engine._remoteHandleCallback('1234567890123','0',s";
  const std::size_t last = body.rfind(tail);
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(body.substr(body.size() - 4), ");\r\n");
}

// The large course shows that reading holds up at two thousand lessons.
TEST_F(DemoSiteTest, ClientReadsEveryLessonOfOrdinaryCourses) {
  for (const std::string_view id : {kDemoCourseId, std::string_view("7654321"), kLargeCourseId}) {
    SCOPED_TRACE(id);
    const ClientRows rows =
        read_like_the_client(site.respond(post(kOutlinePath, outline_body(id))).body);
    const auto lessons = all_lessons(id);
    ASSERT_EQ(rows.ids.size(), lessons.size());
    ASSERT_EQ(rows.names.size(), lessons.size());
    for (std::size_t i = 0; i < lessons.size(); ++i) {
      EXPECT_EQ(rows.ids[i], std::to_string(lessons[i].id));
      EXPECT_EQ(rows.names[i], lessons[i].name);
    }
  }
}

// Names that are only spaces are skipped and the others lose their outer spaces, because
// between_all trims and drops empty pieces. IDs are still read once per lesson.
TEST_F(DemoSiteTest, ClientReadsAwkwardNamesDecoded) {
  const ClientRows rows = read_like_the_client(
      site.respond(post(kOutlinePath, outline_body(kAwkwardNamesCourseId))).body);
  std::vector<std::string> expected;
  for (const std::string_view name : awkward_lesson_names()) {
    if (!trim_spaces(name).empty()) expected.push_back(trim_spaces(name));
  }
  EXPECT_EQ(rows.names, expected);
  EXPECT_EQ(rows.ids.size(), awkward_lesson_names().size());
}

// The second lesson of the missing-fields course lacks some video kinds. Each missing kind is
// written as null, and each present kind as an address with escaped slashes, of the form
// /video/course/lesson/kind.extension.
TEST_F(DemoSiteTest, LessonReplyPointsAtServedVideosAndWritesMissingOnesAsNull) {
  const DemoLesson lesson = all_lessons(kMissingFieldsCourseId)[1];
  const std::string id = std::to_string(lesson.id);
  const HttpResponse response =
      site.respond(post(kLessonPath, lesson_body(id, kMissingFieldsCourseId)));
  ASSERT_EQ(response.status, 200);
  const std::string& reply = response.body;
  EXPECT_NE(reply.find("var s0=new LessonVideo();s0.duration="), std::string::npos);
  EXPECT_NE(reply.find(";s0.flvHdUrl=null;s0.flvSdUrl=null;s0.flvShdUrl=\"http:\\/\\/127.0.0.1:"
                       "4321\\/video\\/4000404\\/" +
                       id + "\\/flv-shd.flv\";s0.lessonId=" + id + ";"),
            std::string::npos)
      << reply;
  EXPECT_NE(reply.find(";s0.mp4SdUrl=null;"), std::string::npos);
  EXPECT_NE(reply.find("dwr.engine._remoteHandleCallback('1234567890123','0',s0);\n"),
            std::string::npos);

  // Every address the reply gives is served; one the lesson lacks is not.
  for (const char* field : {"flvShdUrl", "mp4HdUrl", "mp4ShdUrl"}) {
    SCOPED_TRACE(field);
    const std::string marker = std::string(field) + "=\"";
    const std::size_t start = reply.find(marker) + marker.size();
    const std::string address = decode_js(reply.substr(start, reply.find('"', start) - start));
    const std::string prefix = "http://127.0.0.1:4321";
    ASSERT_EQ(address.rfind(prefix, 0), 0u) << address;
    const HttpResponse video = site.respond(get(address.substr(prefix.size())));
    EXPECT_EQ(video.status, 200);
    // In this setup a served video body contains the lesson ID.
    EXPECT_NE(video.body.find(id), std::string::npos);
  }
  // A kind the lesson lacks is not served.
  EXPECT_EQ(site.respond(get("/video/4000404/" + id + "/flv-hd.flv")).status, 404);
}

// The paid course lists its outline to anyone. Lesson addresses need both the session cookie and a
// token that a signed-in outline request sets. The video itself needs only the session.
TEST_F(DemoSiteTest, ThePaidCourseAnswersOnlyASignedInRequest) {
  const DemoLesson lesson = all_lessons(kPaidCourseId)[0];
  const std::string id = std::to_string(lesson.id);
  const std::string session =
      std::string(kSessionCookieName) + "=" + std::string(kSessionCookieValue);
  const auto with_cookie = [](HttpRequest request, std::string cookie) {
    if (!cookie.empty()) request.headers.emplace_back("Cookie", std::move(cookie));
    return request;
  };

  // The outline is listed to anyone; a signed-in request is given the lesson token.
  const HttpResponse anonymous_outline =
      site.respond(post(kOutlinePath, outline_body(kPaidCourseId)));
  EXPECT_NE(anonymous_outline.body.find(id), std::string::npos);
  EXPECT_TRUE(anonymous_outline.extra_headers.empty());
  const HttpResponse outline =
      site.respond(with_cookie(post(kOutlinePath, outline_body(kPaidCourseId)), session));
  ASSERT_EQ(outline.extra_headers.size(), 1u);
  EXPECT_EQ(outline.extra_headers[0].first, "Set-Cookie");
  // The token is the name=value part of Set-Cookie, up to the first ';'.
  const std::string token =
      outline.extra_headers[0].second.substr(0, outline.extra_headers[0].second.find(';'));
  ASSERT_EQ(token.rfind(std::string(kLessonTokenCookieName) + "=t", 0), 0u) << token;

  const struct {
    const char* who;
    std::string cookie;
    bool addresses;
  } cases[] = {
      {"nobody", "", false},
      {"session without the token", session, false},
      {"token without the session", token, false},
      {"a forged token", session + "; " + std::string(kLessonTokenCookieName) + "=t0", false},
      {"signed in", session + "; " + token, true},
  };
  // Only the case with both cookies must see the mp4ShdUrl address; a token the server did not
  // issue is refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    const HttpResponse answer =
        site.respond(with_cookie(post(kLessonPath, lesson_body(id, kPaidCourseId)), c.cookie));
    EXPECT_EQ(answer.body.find("mp4ShdUrl=\"") != std::string::npos, c.addresses) << answer.body;
  }

  const std::string video = "/video/6000601/" + id + "/mp4-shd.mp4";
  // Without the session cookie the paid video is refused with 403.
  EXPECT_EQ(site.respond(get(video)).status, 403);
  EXPECT_EQ(site.respond(with_cookie(get(video), session)).status, 200);
}

// The start page shows the paid course's session cookie to paste, and links a cookie file to
// import.
TEST_F(DemoSiteTest, TheStartPageOffersThePaidCoursesSessionToImportOrPaste) {
  const std::string start = site.respond(get("/")).body;
  EXPECT_NE(start.find("<code>demo_session=paid-6000601</code>"), std::string::npos);
  EXPECT_NE(start.find("href=\"/demo-cookies.txt\""), std::string::npos);

  const HttpResponse file = site.respond(get("/demo-cookies.txt"));
  EXPECT_EQ(file.status, 200);
  // The file uses the Netscape cookie format: domain, subdomain flag, path, secure flag, expiry 0,
  // name and value, separated by tabs. The host comes from the base URL, with IPv6 brackets kept
  // and the port and path dropped.
  EXPECT_EQ(file.body, demo_cookies_txt("http://127.0.0.1:18080"));
  EXPECT_EQ(
      demo_cookies_txt("http://127.0.0.1:18080"),
      "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tdemo_session\tpaid-6000601\n");
  EXPECT_EQ(demo_cookies_txt("http://[::1]:8080/x"),
            "# Netscape HTTP Cookie File\n[::1]\tFALSE\t/\tFALSE\t0\tdemo_session\tpaid-6000601\n");
}

// A malformed call still gets 200, the DWR head and an exception instead of the callback.
// Batch-level faults such as a body that is not a form, a bad escape or a missing or non-numeric
// batchId use _remoteHandleBatchException. Faults in the call itself name the batch and call IDs.
TEST_F(DemoSiteTest, RejectsBodiesThatAreNotTheExpectedCall) {
  struct Case {
    const char* name;
    std::string_view path;
    std::string body;
    const char* expected;  // a piece of the reply
  };
  const std::string lesson_id = std::to_string(all_lessons(kDemoCourseId)[0].id);
  const std::string other_lesson = std::to_string(all_lessons("7654321")[0].id);
  const Case cases[] = {
      {"not a form", kOutlinePath, "{\"courseId\":1234567}", "_remoteHandleBatchException"},
      {"bad percent escape", kOutlinePath, outline_body(kDemoCourseId) + "&x=%zz",
       "_remoteHandleBatchException"},
      {"no batch ID", kOutlinePath, "callCount=1&c0-id=0", "_remoteHandleBatchException"},
      {"batch ID not a number", kOutlinePath, "callCount=1&batchId=1');alert(1);//",
       "_remoteHandleBatchException"},
      {"two calls", kOutlinePath, "callCount=2&batchId=7", "_remoteHandleException('7','0',"},
      {"lesson script on outline path", kOutlinePath, lesson_body(lesson_id, kDemoCourseId),
       "_remoteHandleException('1234567890123','0',"},
      {"outline script on lesson path", kLessonPath, outline_body(kDemoCourseId),
       "_remoteHandleException('1234567890123','0',"},
      {"course ID too short", kOutlinePath, outline_body("12345"), "No such course"},
      {"course ID as number", kOutlinePath,
       "callCount=1&c0-scriptName=PlanNewBean&c0-methodName=getPlanCourseDetail&c0-id=0&"
       "c0-param0=number:1234567&c0-param1=number:0&batchId=9",
       "_remoteHandleException('9','0',"},
      {"missing parameter", kLessonPath,
       "callCount=1&c0-scriptName=LessonLearnBean&c0-methodName=getVideoLearnInfo&c0-id=3&"
       "c0-param0=string:1&batchId=9",
       "_remoteHandleException('9','3',"},
      {"empty lesson ID", kLessonPath, lesson_body("", kDemoCourseId), "No such lesson"},
      {"lesson of another course", kLessonPath, lesson_body(other_lesson, kDemoCourseId),
       "No such lesson"},
      {"IDs swapped", kLessonPath, lesson_body(kDemoCourseId, lesson_id), "No such lesson"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpResponse response = site.respond(post(c.path, c.body));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body.rfind(dwr_reply_head(LineEnding::lf), 0), 0u);
    EXPECT_NE(response.body.find(c.expected), std::string::npos) << response.body;
    EXPECT_EQ(response.body.find("_remoteHandleCallback"), std::string::npos);
  }
  // The outline path only takes POST; a GET gets 405.
  EXPECT_EQ(site.respond(get(kOutlinePath)).status, 405);
}

// The course set to fail answers 500 with an HTML page instead of a DWR reply.
TEST_F(DemoSiteTest, FailingCourseAnswers500WithAPage) {
  const HttpResponse response =
      site.respond(post(kOutlinePath, outline_body(kServerErrorCourseId)));
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.content_type, "text/html; charset=utf-8");
  EXPECT_NE(response.body.find("<html"), std::string::npos);
}

// The value of the first tagged field, as the tool cuts it.
std::string field(const std::string& page, const std::string& tag) {
  const std::string open = "[" + tag + "]";
  const std::size_t start = page.find(open);
  if (start == std::string::npos) return "<missing>";
  const std::size_t end = page.find("[/" + tag + "]", start);
  return page.substr(start + open.size(), end - start - open.size());
}

TEST(DemoSiteAnnouncement, ServesTheVariants) {
  struct Case {
    const char* name;
    AnnouncementOptions options;
    const char* version;
    const char* usable;
    const char* notice;
  };
  // The option initializers run in the order version, usable, tags twice and a notice with line
  // breaks, which the cases show written as a literal "/n".
  const Case cases[] = {
      {"default", {}, "1.0", "真", "欢迎使用 Torvane 演示平台"},
      {"other version", {"1.1", true, false, false}, "1.1", "真", "欢迎使用 Torvane 演示平台"},
      {"unusable", {"1.0", false, false, false}, "1.0", "假", "欢迎使用 Torvane 演示平台"},
      {"tags twice", {"1.0", true, true, false}, "1.0", "真", "欢迎使用 Torvane 演示平台"},
      {"notice with line breaks",
       {"1.0", true, false, true},
       "1.0",
       "真",
       "欢迎使用 Torvane/n演示平台只在本机运行/n祝学习愉快"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoSiteOptions options;
    options.announcement = c.options;
    const DemoSite site(options, kPort);
    const HttpResponse response = site.respond(get("/announcement.html"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.content_type, "text/html; charset=utf-8");
    const std::string& page = response.body;
    EXPECT_EQ(field(page, "软件名称"), "Torvane");
    EXPECT_EQ(field(page, "软件版本"), c.version);
    EXPECT_EQ(field(page, "软件下载地址1"), "http://127.0.0.1:4321/download.html");
    EXPECT_EQ(field(page, "软件下载地址2"), "http://127.0.0.1:4321" + std::string(kOutlinePath));
    EXPECT_EQ(field(page, "软件是否可以使用"), c.usable);
    EXPECT_EQ(field(page, "软件公告"), c.notice);
    // Only the first copy counts, so a page with two must hold other values in the second.
    const std::size_t second = page.find("[软件版本]", page.find("[/软件版本]"));
    EXPECT_EQ(second != std::string::npos, c.options.tags_twice);
    if (second != std::string::npos) {
      const std::string rest = page.substr(second);
      // The second copy says unusable and points the outline elsewhere, so a reader that took a
      // later copy would see other values.
      EXPECT_EQ(field(rest, "软件是否可以使用"), "假");
      EXPECT_NE(field(rest, "软件下载地址2"), field(page, "软件下载地址2"));
    }
  }
  const DemoSite site(DemoSiteOptions{}, kPort);
  EXPECT_EQ(site.respond(get("/download.html")).status, 200);
}

// The start page must link each listed course, and a course page must escape quotes as &quot;. A
// short course ID, an empty ID, an unknown path, a missing video kind, a short video path and ".."
// segments all get 404, and PUT gets 405.
TEST_F(DemoSiteTest, ServesPagesAndRejectsUnknownOnes) {
  const HttpResponse start = site.respond(get("/"));
  EXPECT_EQ(start.status, 200);
  for (const std::string_view id : {kDemoCourseId, kAwkwardNamesCourseId, kLargeCourseId}) {
    EXPECT_NE(start.body.find("http://127.0.0.1:4321/courses/" + std::string(id)),
              std::string::npos);
  }
  const HttpResponse course = site.respond(get("/courses/3000001"));
  EXPECT_EQ(course.status, 200);
  EXPECT_NE(course.body.find("Say &quot;hello&quot; to C++"), std::string::npos);
  for (const char* path : {"/courses/12345", "/courses/", "/nothing", "/video/1234567/1/flv-hd.flv",
                           "/video/1234567", "/video/../../etc/passwd"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(site.respond(get(path)).status, 404);
  }
  HttpRequest put = get("/");
  put.method = "PUT";
  EXPECT_EQ(site.respond(put).status, 405);
}

// respond_raw parses request bytes and returns the whole response as bytes. HEAD gives only the
// head, unparsable input gives 400, and a reply carries "Connection: close" with its body right
// after the blank line.
TEST_F(DemoSiteTest, RespondsToRawBytes) {
  const std::string ok = site.respond_raw("HEAD /announcement.html HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(ok.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(ok.substr(ok.size() - 4), "\r\n\r\n");  // no body after the head
  EXPECT_EQ(site.respond_raw("nonsense\r\n\r\n").rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u);
  const std::string body = outline_body(kDemoCourseId);
  const std::string reply =
      site.respond_raw("POST " + std::string(kOutlinePath) + " HTTP/1.1\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_NE(reply.find("\r\nConnection: close\r\n"), std::string::npos);
  EXPECT_NE(reply.find("\r\n\r\nthrow 'allowScriptTagRemoting is false.';\n"), std::string::npos);
}

}  // namespace
}  // namespace torvane::tools
