// SPDX-License-Identifier: MIT
#include "tools/dwr_writer.h"

#include <gtest/gtest.h>

namespace torvane::tools {
namespace {

TEST(EscapeJsString, EscapesAsTheJavaSideDoes) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"plain ASCII", "Lesson 1: intro", "Lesson 1: intro"},
      {"double quote", "say \"hi\"", "say \\\"hi\\\""},
      {"apostrophe", "rock 'n' roll", "rock \\'n\\' roll"},
      {"backslash", "C:\\temp\\", "C:\\\\temp\\\\"},
      {"slash", "http://a/b", "http:\\/\\/a\\/b"},
      {"named controls", "a\nb\rc\td", "a\\nb\\rc\\td"},
      {"other controls", std::string("\x01\x1F\x00", 3), "\\u0001\\u001F\\u0000"},
      {"DEL stays", "\x7F", "\x7F"},
      {"Latin-1", "caf\xC3\xA9", "caf\\u00E9"},
      {"CJK upper-case hex", "\xE7\xAC\xAC\xE4\xB8\x80", "\\u7B2C\\u4E00"},
      {"euro sign", "\xE2\x82\xAC", "\\u20AC"},
      {"outside the BMP", "\xF0\x9F\x98\x80", "\\uD83D\\uDE00"},
      {"stray continuation byte", "a\x80z", "a\\uFFFDz"},
      {"cut-off sequence", "\xE7\xAC", "\\uFFFD\\uFFFD"},
      {"overlong slash", "\xC0\xAF", "\\uFFFD\\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", "\\uFFFD\\uFFFD\\uFFFD"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(escape_js_string(c.input), c.expected);
  }
}

// One chapter with two lessons, its properties set out of order.
DwrReplyWriter small_outline(DwrVar& top) {
  DwrReplyWriter writer;
  const DwrVar chapter = writer.add_bean("Chapter");
  const DwrVar lessons = writer.add_list();
  writer.set_property(chapter, "title",
                      DwrValue::string("\xE7\xAC\xAC"
                                       "1"));
  writer.set_property(chapter, "position", DwrValue::number(1));
  writer.set_property(chapter, "lessons", DwrValue::var(lessons));
  writer.set_property(chapter, "id", DwrValue::number(7));
  // Both ids exceed 2^31, checking that numbers are written as full 64-bit values; hasReferences
  // is false for the first and true for the second.
  for (const std::int64_t id : {2147483648LL, 9999999999LL}) {
    const DwrVar lesson = writer.add_bean("Lesson");
    writer.append(lessons, DwrValue::var(lesson));
    writer.set_property(lesson, "lessonName", DwrValue::string("a/b"));
    writer.set_property(lesson, "lastLearnedTime", DwrValue::null());
    writer.set_property(lesson, "id", DwrValue::number(id));
    writer.set_property(lesson, "hasReferences", DwrValue::boolean(id > 3000000000LL));
  }
  // top is created last, so it becomes s4, after chapter s0, list s1 and lessons s2 and s3 in
  // creation order.
  top = writer.add_list();
  writer.append(top, DwrValue::var(chapter));
  return writer;
}

// Every variable is declared first on one line, then each gets one line with properties sorted by
// name and list items by index. These lines always end in CRLF; the reply ends by calling back
// with the batch id, call id and top variable.
TEST(DwrReplyWriter, WritesDeclarationsFirstAndOneLinePerVariable) {
  DwrVar top;
  const DwrReplyWriter writer = small_outline(top);
  const std::string body =
      "var s0=new Chapter();var s1=[];var s2=new Lesson();var s3=new Lesson();var s4=[];"
      "s0.id=7;s0.lessons=s1;s0.position=1;s0.title=\"\\u7B2C1\";\r\n"
      "s1[0]=s2;s1[1]=s3;\r\n"
      "s2.hasReferences=false;s2.id=2147483648;s2.lastLearnedTime=null;s2.lessonName=\"a\\/b\";"
      "\r\n"
      "s3.hasReferences=true;s3.id=9999999999;s3.lastLearnedTime=null;s3.lessonName=\"a\\/b\";"
      "\r\n"
      "s4[0]=s0;\r\n";
  EXPECT_EQ(writer.callback_reply("1234567890123", "0", DwrValue::var(top), LineEnding::lf),
            "throw 'allowScriptTagRemoting is false.';\n//#DWR-INSERT\n//#DWR-REPLY\n" + body +
                "dwr.engine._remoteHandleCallback('1234567890123','0',s4);\n");
  // The server's line ending changes the head and the last line only.
  EXPECT_EQ(writer.callback_reply("42", "3", DwrValue::var(top), LineEnding::crlf),
            "throw 'allowScriptTagRemoting is false.';\r\n//#DWR-INSERT\r\n//#DWR-REPLY\r\n" +
                body + "dwr.engine._remoteHandleCallback('42','3',s4);\r\n");
}

// Setting the same property twice leaves one assignment holding the later value.
TEST(DwrReplyWriter, ReplacesAPropertySetTwice) {
  DwrReplyWriter writer;
  const DwrVar bean = writer.add_bean("LessonVideo");
  writer.set_property(bean, "name", DwrValue::string("old"));
  writer.set_property(bean, "name", DwrValue::string("new"));
  EXPECT_EQ(writer.callback_reply("1", "0", DwrValue::var(bean), LineEnding::lf),
            dwr_reply_head(LineEnding::lf) +
                "var s0=new LessonVideo();s0.name=\"new\";\r\n"
                "dwr.engine._remoteHandleCallback('1','0',s0);\n");
}

// An empty list still ends the declaration line with CRLF; with no variables, no line is written
// and the callback receives null.
TEST(DwrReplyWriter, EndsTheDeclarationLineWhenTheFirstVariableIsEmpty) {
  DwrReplyWriter writer;
  const DwrVar list = writer.add_list();
  EXPECT_EQ(writer.callback_reply("1", "0", DwrValue::var(list), LineEnding::lf),
            dwr_reply_head(LineEnding::lf) +
                "var s0=[];\r\ndwr.engine._remoteHandleCallback('1','0',s0);\n");
  EXPECT_EQ(DwrReplyWriter().callback_reply("1", "0", DwrValue::null(), LineEnding::lf),
            dwr_reply_head(LineEnding::lf) + "dwr.engine._remoteHandleCallback('1','0',null);\n");
}

// The single-call exception names java.lang.Throwable and escapes its message like a string. The
// batch exception is only checked to start with the head and contain the call with quoted name and
// message.
TEST(DwrExceptionReplies, CarryTheMessageEscaped) {
  EXPECT_EQ(dwr_exception_reply("123", "0", "No 'such' lesson", LineEnding::crlf),
            dwr_reply_head(LineEnding::crlf) +
                "dwr.engine._remoteHandleException('123','0',{javaClassName:\"java.lang."
                "Throwable\",message:\"No \\'such\\' lesson\"});\r\n");
  const std::string batch =
      dwr_batch_exception_reply("java.lang.SecurityException", "bad", LineEnding::lf);
  EXPECT_EQ(batch.rfind(dwr_reply_head(LineEnding::lf), 0), 0u);
  EXPECT_NE(batch.find("dwr.engine._remoteHandleBatchException({ "
                       "name:'java.lang.SecurityException', message:'bad' });\n"),
            std::string::npos);
}

}  // namespace
}  // namespace torvane::tools
