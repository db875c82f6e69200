// SPDX-License-Identifier: MIT
#include "text/text_between_all.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvane::text {
namespace {

// Each case gives the text, both markers and the trimmed pieces expected in order.
struct Case {
  const char* what;
  std::string text;
  std::string start;
  std::string end;
  std::vector<std::string> expected;
};

// Each piece between a start marker and the next end marker is trimmed. Empty pieces are dropped
// and the search goes on past the end marker.
TEST(TextBetweenAll, Cases) {
  const Case cases[] = {
      {"three items in order", "<a>1</a><a>2</a><a>3</a>", "<a>", "</a>", {"1", "2", "3"}},
      {"trimmed, ASCII and full-width spaces", "[ x ][\xA1\xA1y\xA1\xA1]", "[", "]", {"x", "y"}},
      {"empty and space-only pieces are skipped", "[][  ][z]", "[", "]", {"z"}},
      {"a start marker without an end keeps what was found", "[a][b", "[", "]", {"a"}},
      {"no start marker", "abc", "[", "]", {}},
      {"markers compare without ASCII case", "<B>1</b><b>2</B>", "<b>", "</b>", {"1", "2"}},
      {"the end marker can start the next item", "x=1;x=2;", "=", ";", {"1", "2"}},
      // After an empty piece the search goes on just after the start marker, so the end marker
      // of the empty piece becomes the next start marker.
      {"search resumes after the start of an empty piece", "'' 'a'", "'", "'", {"a"}},
      {"a marker never starts on the second byte of a GBK character",
       "\xB5[\xC4]x[y]",
       "[",
       "]",
       {"y"}},
      {"empty text", "", "[", "]", {}},
      {"empty markers find nothing", "abc", "", "]", {}},
  };
  // The pieces come back as text::Text values and compare directly with the expected std::string
  // list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<text::Text> got = text_between_all(c.text, c.start, c.end);
    EXPECT_EQ(got, c.expected);
  }
}

// "LESSONNAME" is still found because markers ignore ASCII case. The empty name is dropped, and
// the spaces around "First" are trimmed.
TEST(TextBetweenAll, LessonNamesOfAnOutline) {
  const std::string answer =
      "s3.lessonName=\"  First  \";s4.lessonName=\"\";s5.lessonName=\"Third\";"
      "s6.LESSONNAME=\"Fourth\";";
  const std::vector<text::Text> expected = {"First", "Third", "Fourth"};
  EXPECT_EQ(text_between_all(answer, ".lessonName=\"", "\";"), expected);
}

}  // namespace
}  // namespace torvane::text
