// SPDX-License-Identifier: MIT
#include "course/dwr_call.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/gbk_text.h"

namespace torvane::course {
namespace {

// Splits a body at every "&" so a failed comparison shows which field differs; an ID that itself
// holds "&" would split into two fields, which is why IdsGoInUnchanged searches the whole body
// instead.
std::vector<text::Text> fields(std::string_view body) { return text::split_text(body, "&"); }

TEST(DwrCall, OutlineBodyChangesOnlyTheCourseParameter) {
  // The outline body has ten fields in a fixed order, and only c0-param0 depends on the argument,
  // typed "string:"; the other two parameters stay "number:0" and "null:null".
  const std::vector<text::Text> got = fields(build_outline_body("1234567"));
  const std::vector<text::Text> expected = {
      "callCount=1",
      "scriptSessionId=${scriptSessionId}190",
      "httpSessionId=",
      "c0-scriptName=PlanNewBean",
      "c0-methodName=getPlanCourseDetail",
      "c0-id=0",
      "c0-param0=string:1234567",
      "c0-param1=number:0",
      "c0-param2=null:null",
      "batchId=1234567890123",
  };
  EXPECT_EQ(got, expected);
}

TEST(DwrCall, LessonBodyPutsLessonFirstAndCourseSecond) {
  // The first argument is the lesson ID and lands in c0-param0; the second, the course ID, lands
  // in c0-param1, with nine fields in all.
  const std::vector<text::Text> got = fields(build_lesson_body("123456", "1234567"));
  const std::vector<text::Text> expected = {
      "callCount=1",
      "scriptSessionId=${scriptSessionId}190",
      "httpSessionId=",
      "c0-scriptName=LessonLearnBean",
      "c0-methodName=getVideoLearnInfo",
      "c0-id=0",
      "c0-param0=string:123456",
      "c0-param1=string:1234567",
      "batchId=1234567890123",
  };
  EXPECT_EQ(got, expected);
}

TEST(DwrCall, IdsGoInUnchanged) {
  // Each search includes the "&" that starts the next field, so the ID must stand alone: an empty
  // ID leaves "string:&", and "a b&c" goes in with its space and ampersand unescaped.
  EXPECT_NE(build_lesson_body("", "42").find("c0-param0=string:&"), std::string::npos);
  EXPECT_NE(build_outline_body("a b&c").find("c0-param0=string:a b&c&"), std::string::npos);
  // The lesson ID is put in after the course ID, so its own text is never replaced again.
  EXPECT_NE(build_lesson_body("zjid", "7654321").find("c0-param0=string:zjid&"), std::string::npos);
}

TEST(DwrCall, LessonAddressUsesThePlatformHost) {
  EXPECT_EQ(lesson_video_address("127.0.0.1:18080"),
            "http://127.0.0.1:18080/dwr/call/plaincall/LessonLearnBean.getVideoLearnInfo.dwr");
  EXPECT_EQ(lesson_video_address("courses.example.org"),
            "http://courses.example.org/dwr/call/plaincall/LessonLearnBean.getVideoLearnInfo.dwr");
}

}  // namespace
}  // namespace torvane::course
