// SPDX-License-Identifier: MIT
// Reading the lesson and outline answers, without a server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "course/course_outline.h"
#include "course/video_addresses.h"
#include "text/unescape_unicode.h"

namespace torvane::course {
namespace {

// Each case feeds one answer text to read_video_addresses and compares all six fields; the
// expected addresses are written in the order flv_hd, flv_sd, flv_shd, mp4_hd, mp4_sd, mp4_shd, as
// the first case's "a" to "f" show.
TEST(ReadVideoAddresses, Cases) {
  struct Case {
    const char* what;
    std::string answer;
    VideoAddresses expected;
  };
  // In the second case, flvHdUrl=null gives an empty field, the first of the two mp4HdUrl values
  // is kept, the spaces inside the quotes stay, and the unclosed flvSdUrl gives nothing.
  const Case cases[] = {
      {"each field under its own name, Sd and Shd apart",
       "s0.flvHdUrl=\"a\";s0.flvSdUrl=\"b\";s0.flvShdUrl=\"c\";s0.mp4HdUrl=\"d\";"
       "s0.mp4SdUrl=\"e\";s0.mp4ShdUrl=\"f\";",
       {"a", "b", "c", "d", "e", "f"}},
      {"null, missing, repeated, spaced and unclosed fields",
       "s0.flvHdUrl=null;s0.mp4HdUrl=\"first\";s0.mp4ShdUrl=\" spaced \";s0.mp4HdUrl=\"second\";"
       "s0.flvSdUrl=\"unclosed",
       {"", "", "", "first", "", " spaced "}},
      {"field names compare with exact case", "s0.MP4SHDURL=\"x\";s0.mp4shdurl=\"y\";", {}},
      {"string escapes are decoded, plain text stays",
       "s0.mp4ShdUrl=\"http:\\/\\/v.example.org\\/a\\\\b\\u7B2C.mp4\";s0.flvHdUrl=\"plain\";",
       {"plain", "", "", "", "", "http://v.example.org/a\\b\xB5\xDA.mp4"}},  // 第 in GBK
      // The lesson answer is not unescaped: percent escapes belong to the address.
      {"percent escapes stay",
       "s0.flvHdUrl=\"http:\\/\\/v\\/a%20b%u7B2C%41.flv\";",
       {"http://v/a%20b%u7B2C%41.flv", "", "", "", "", ""}},
      {"no answer", "", {}},
  };
  for (const Case& c : cases) {
    // Every failed field in this iteration is reported with the case's description.
    SCOPED_TRACE(c.what);
    const VideoAddresses got = read_video_addresses(c.answer);
    EXPECT_EQ(got.flv_hd, c.expected.flv_hd);
    EXPECT_EQ(got.flv_sd, c.expected.flv_sd);
    EXPECT_EQ(got.flv_shd, c.expected.flv_shd);
    EXPECT_EQ(got.mp4_hd, c.expected.mp4_hd);
    EXPECT_EQ(got.mp4_sd, c.expected.mp4_sd);
    EXPECT_EQ(got.mp4_shd, c.expected.mp4_shd);
  }
}

// Each lesson takes the name written for its own variable, whatever the lessons before it were
// called; lessons and IDs come from the ID stretches as before.
TEST(ReadOutline, EachNameStaysWithItsLesson) {
  // Lesson 1 is complete, but lesson 2 stops after its ID stretch, so each case appends its own
  // kind of s2 name before lesson_3 follows.
  const std::string lessons_12 =
      "s1.duration=1;s1.hasReferences=false;s1.id=11;s1.lastLearnedTime=null;"
      "s1.lessonName=\"first\";s1.position=1;\r\n"
      "s2.duration=1;s2.hasReferences=false;s2.id=12;s2.lastLearnedTime=null;";
  const std::string lesson_3 =
      "s3.duration=1;s3.hasReferences=false;s3.id=13;s3.lastLearnedTime=null;"
      "s3.lessonName=\"third\";s3.position=3;\r\n";
  struct Case {
    const char* what;
    std::string answer;
    std::vector<text::Text> names;
    std::vector<text::Text> ids;
  };
  // names and ids run in parallel, with one entry per ID stretch; a blank, empty or missing name
  // still gives a row with "" in names, so the IDs and later names do not shift.
  const Case cases[] = {
      {"a name of spaces only is an empty name",
       lessons_12 + "s2.lessonName=\" \";s2.position=2;\r\n" + lesson_3,
       {"first", "", "third"},
       {"11", "12", "13"}},
      {"so is a name of full-width spaces",
       lessons_12 + "s2.lessonName=\"\xA1\xA1 \xA1\xA1\";\r\n" + lesson_3,
       {"first", "", "third"},
       {"11", "12", "13"}},
      {"and an empty one",
       lessons_12 + "s2.lessonName=\"\";\r\n" + lesson_3,
       {"first", "", "third"},
       {"11", "12", "13"}},
      {"a lesson without a name",
       lessons_12 + "s2.position=2;\r\n" + lesson_3,
       {"first", "", "third"},
       {"11", "12", "13"}},
      {"names are trimmed and markers match in any case",
       "s1.HasReferences=false;s1.id=1;s1.LASTLEARNEDTIME=null;s1.LessonName=\" \xA1\xA1"
       "A b \";\r\n",
       {"A b"},
       {"1"}},
      {"a stretch without an ID still is a lesson, with its own name",
       "s1.hasReferences=true;s1.lastLearnedTime=null;s1.lessonName=\"One\";\r\n"
       "s2.hasReferences=false;s2.id=2;s2.lastLearnedTime=null;s2.lessonName=\"Two\";\r\n",
       {"One", "Two"},
       {"", "2"}},
      {"a name written before the lesson's ID",
       "s1.lessonName=\"One\";s1.hasReferences=false;s1.id=1;s1.lastLearnedTime=null;\r\n"
       "s2.lessonName=\"Two\";s2.hasReferences=false;s2.id=2;s2.lastLearnedTime=null;\r\n",
       {"One", "Two"},
       {"1", "2"}},
      // Names of other variables, with no lesson of their own, are not shown.
      {"names without a lesson",
       "s0.lessonName=\"Zero\";\r\n"
       "s1.hasReferences=false;s1.id=1;s1.lastLearnedTime=null;s1.lessonName=\"One\";\r\n"
       "s9.lessonName=\"Nine\";\r\n"
       "s2.hasReferences=false;s2.id=2;s2.lastLearnedTime=null;\r\n"
       "s3.lessonName=\"Three\";\r\n",
       {"One", ""},
       {"1", "2"}},
      {"a name that is not a variable's",
       "hasReferences=false;id=1;lastLearnedTime=null;.lessonName=\"One\";\r\n",
       {""},
       {"1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only read_outline is tested here; the answer is not unescaped first.
    const OutlineLessons got = read_outline(c.answer);
    EXPECT_EQ(got.names, c.names);
    EXPECT_EQ(got.ids, c.ids);
  }
}

// s1 writes its ID only as ID and Id, so its row has an empty ID; s2 gets 22 from the lowercase
// id, not 21 from ID. The other markers in the earlier case match in any case.
TEST(ReadOutline, TheIdMarkerComparesWithExactCase) {
  const std::string answer =
      "s1.hasReferences=false;s1.ID=11;s1.Id=12;s1.lastLearnedTime=null;\r\n"
      "s2.hasReferences=false;s2.ID=21;s2.id=22;s2.lastLearnedTime=null;\r\n";
  EXPECT_EQ(read_outline(answer).ids, (std::vector<text::Text>{"", "22"}));
}

// An escaped zero in a name is dropped; the names and rows after it stay.
TEST(ReadOutline, AnEscapedZeroInANameLosesNoLesson) {
  const std::string answer =
      "s1.hasReferences=false;s1.id=1;s1.lastLearnedTime=null;s1.lessonName=\"A\\u0000B\";\r\n"
      "s2.hasReferences=false;s2.id=2;s2.lastLearnedTime=null;s2.lessonName=\"C%00D\";\r\n"
      "s3.hasReferences=false;s3.id=3;s3.lastLearnedTime=null;s3.lessonName=\"E\";\r\n";
  const OutlineLessons got = read_outline(text::unescape_unicode(answer));
  EXPECT_EQ(got.names, (std::vector<text::Text>{"AB", "CD", "E"}));
  EXPECT_EQ(got.ids, (std::vector<text::Text>{"1", "2", "3"}));
}

// Names alone make no row; compare the earlier case where a stretch that lacks only its id still
// counts as a lesson.
TEST(ReadOutline, NamesWithoutIdStretchesGiveNoRows) {
  const OutlineLessons got = read_outline("s1.lessonName=\"One\";s2.lessonName=\"Two\";");
  EXPECT_TRUE(got.names.empty());
  EXPECT_TRUE(got.ids.empty());
}

}  // namespace
}  // namespace torvane::course
