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

TEST(ReadVideoAddresses, Cases) {
  struct Case {
    const char* what;
    std::string answer;
    VideoAddresses expected;
  };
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

TEST(ReadOutline, NamesAndIdsByPosition) {
  const std::string answer =
      "s1.duration=1;s1.hasReferences=false;s1.id=3000000001;s1.lastLearnedTime=null;"
      "s1.lessonName=\"One\";s1.position=1;\r\n"
      "s2.duration=1;s2.hasReferences=true;s2.lastLearnedTime=null;s2.lessonName=\"Two\";\r\n"
      "s3.hasReferences=false;s3.id=3000000003;s3.lastLearnedTime=null;\r\n";
  const OutlineLessons got = read_outline(answer);
  EXPECT_EQ(got.names, (std::vector<text::Text>{"One", "Two"}));
  // The second stretch holds no "id=", so its ID is empty; the row still counts.
  EXPECT_EQ(got.ids, (std::vector<text::Text>{"3000000001", "", "3000000003"}));
}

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

TEST(ReadOutline, NamesWithoutIdStretchesGiveNoRows) {
  const OutlineLessons got = read_outline("s1.lessonName=\"One\";s2.lessonName=\"Two\";");
  EXPECT_EQ(got.names.size(), 2u);
  EXPECT_TRUE(got.ids.empty());
}

}  // namespace
}  // namespace torvane::course
