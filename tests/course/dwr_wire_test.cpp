// SPDX-License-Identifier: MIT
// The two platform calls as they go out, byte for byte: a recording server, not the demo
// platform, which would accept a body with its fields out of order or a header missing.
#include <gtest/gtest.h>

#include <string>

#include "app/shell/listed_outline.h"
#include "course/course_outline.h"
#include "course/lesson_columns.h"
#include "tests/course/fake_view.h"
#include "tests/support/scripted_server.h"

namespace torvane::course {
namespace {

using torvane::testing::http_response;
using torvane::testing::ScriptedReply;
using torvane::testing::ScriptedServer;

constexpr std::string_view kOutlinePath = "/dwr/call/plaincall/PlanNewBean.getPlanCourseDetail.dwr";

// One lesson, "L1" with the ID 123456, as the outline call answers it.
constexpr std::string_view kOutlineAnswer =
    "//#DWR-INSERT\r\n//#DWR-REPLY\r\n"
    "var s1={};s1.hasReferences=false;s1.id=123456;s1.lastLearnedTime=null;"
    "s1.lessonName=\"L1\";\r\n"
    "dwr.engine._remoteHandleCallback('1','0',{lessons:[s1]});\r\n";
constexpr std::string_view kLessonAnswer =
    "//#DWR-REPLY\r\ns0.flvHdUrl=\"http://v/1.flv\";\r\n"
    "dwr.engine._remoteHandleCallback('1','0',s0);\r\n";

// The request head web_request sends for a POST of `body_size` bytes to `path`.
std::string request_head(std::string_view path, std::uint16_t port, std::size_t body_size) {
  return "POST " + std::string(path) +
         " HTTP/1.1\r\n"
         "Host: 127.0.0.1:" +
         std::to_string(port) +
         "\r\n"
         "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n"
         "Accept: text/html, application/xhtml+xml, */*\r\n"
         "Accept-Encoding: gbk, GB2312\r\n"
         "Accept-Language: zh-cn\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\n"
         "Cache-Control: no-cache\r\n"
         "Content-Length: " +
         std::to_string(body_size) + "\r\n\r\n";
}

TEST(DwrOnTheWire, BothCallsGoOutByteForByte) {
  ScriptedServer server([](const std::string& request, std::size_t) {
    const bool outline = request.find("PlanNewBean") != std::string::npos;
    return ScriptedReply{http_response("HTTP/1.1 200 OK", "Content-Type: text/javascript\r\n",
                                       outline ? kOutlineAnswer : kLessonAnswer)};
  });
  ASSERT_TRUE(server.listening());
  testing::FakeView view;
  const OutlineRequest request{.course_id = "1234567",
                               .outline_address = server.url(kOutlinePath),
                               .platform_host = "127.0.0.1:" + std::to_string(server.port())};
  const OutlineOutcome outcome = app::show_course_outline(view, view, request);
  ASSERT_EQ(outcome.lessons, 1);
  EXPECT_EQ(view.cell(0, course::address_column(course::Quality::kFlvHd)), "http://v/1.flv");

  const std::string outline_body =
      "callCount=1&scriptSessionId=${scriptSessionId}190&httpSessionId=&c0-scriptName=PlanNewBean"
      "&c0-methodName=getPlanCourseDetail&c0-id=0&c0-param0=string:1234567&c0-param1=number:0"
      "&c0-param2=null:null&batchId=1234567890123";
  const std::string lesson_body =
      "callCount=1&scriptSessionId=${scriptSessionId}190&httpSessionId=&c0-scriptName="
      "LessonLearnBean&c0-methodName=getVideoLearnInfo&c0-id=0&c0-param0=string:123456"
      "&c0-param1=string:1234567&batchId=1234567890123";
  const std::vector<std::string> expected = {
      request_head(kOutlinePath, server.port(), outline_body.size()) + outline_body,
      request_head("/dwr/call/plaincall/LessonLearnBean.getVideoLearnInfo.dwr", server.port(),
                   lesson_body.size()) +
          lesson_body,
  };
  // Host and Connection are the HTTP service's lines; the rest must match byte for byte.
  const std::vector<std::string> sent = server.requests();
  ASSERT_EQ(sent.size(), expected.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(torvane::testing::without_service_lines(sent[i]),
              torvane::testing::without_service_lines(expected[i]));
    EXPECT_NE(sent[i].find("\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace torvane::course
