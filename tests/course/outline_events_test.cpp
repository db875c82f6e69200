// SPDX-License-Identifier: MIT
// What the course outline reports, and when, to a front end that is not a window; and how a
// report that does not land stops the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "course/course_outline.h"
#include "tests/course/gbk_literals.h"
#include "tests/support/scripted_server.h"

namespace torvane::course {
namespace {

using torvane::testing::http_response;
using torvane::testing::ScriptedReply;
using torvane::testing::ScriptedServer;

// Three lessons, IDs 1001 to 1003; only the first two have names.
constexpr std::string_view kOutlineAnswer =
    "//#DWR-REPLY\r\n"
    "s1.hasReferences=false;s1.id=1001;s1.lastLearnedTime=null;s1.lessonName=\"A\";\r\n"
    "s2.hasReferences=false;s2.id=1002;s2.lastLearnedTime=null;s2.lessonName=\"B\";\r\n"
    "s3.hasReferences=false;s3.id=1003;s3.lastLearnedTime=null;\r\n";

bool is_lesson_call(const std::string& request) {
  return request.find("LessonLearnBean") != std::string::npos;
}

// Each lesson answers with its flv-sd and mp4-shd addresses, named after its ID.
ScriptedReply answer(const std::string& request) {
  if (!is_lesson_call(request)) return {http_response("HTTP/1.1 200 OK", "", kOutlineAnswer)};
  const std::size_t at = request.find("c0-param0=string:");
  const std::string id = request.substr(at + 17, 4);
  return {http_response(
      "HTTP/1.1 200 OK", "",
      "s0.flvSdUrl=\"http://v/" + id + ".flv\";s0.mp4ShdUrl=\"http://v/" + id + ".mp4\";\r\n")};
}

// Records every report; the one named by `refuse` does not land. The others do, so the run has
// only that one refusal to stop on.
class RecordingEvents final : public OutlineEvents {
 public:
  explicit RecordingEvents(std::string refuse) : refuse_(std::move(refuse)) {}

  bool wanted() override { return accept("wanted"); }
  bool lessons_listed(const std::vector<Lesson>& lessons) override {
    std::string entry = "listed";
    for (const Lesson& lesson : lessons) {
      entry += " " + std::to_string(lesson.number) + ":" + lesson.name + ":" + lesson.id;
    }
    log.push_back(entry);
    return accept("listed");
  }
  bool lesson_resolved(std::size_t index, const Lesson& lesson) override {
    log.push_back("resolved " + std::to_string(index) + ":" + lesson.id + ":" +
                  lesson.videos.flv_sd + ":" + lesson.videos.mp4_shd);
    return accept("resolved " + std::to_string(index));
  }
  void hint(std::string_view message) override { log.push_back("hint:" + std::string(message)); }

  std::vector<std::string> log;

 private:
  bool accept(const std::string& report) const { return report != refuse_; }

  std::string refuse_;
};

TEST(OutlineEvents, ReportsInOrderAndStopsAtTheFirstReportThatDoesNotLand) {
  const std::string listed = "listed 1:A:1001 2:B:1002 3::1003";
  const std::string all_resolved = "hint:" + std::string(testing::kAllResolved);
  struct Case {
    std::string refuse;
    std::vector<std::string> log;
    std::size_t lesson_requests;
    bool superseded;
  };
  const Case cases[] = {
      {"",
       {listed, "resolved 0:1001:http://v/1001.flv:http://v/1001.mp4",
        "resolved 1:1002:http://v/1002.flv:http://v/1002.mp4",
        "resolved 2:1003:http://v/1003.flv:http://v/1003.mp4", all_resolved},
       3,
       false},
      // Not wanted from the start: not even the outline is asked for.
      {"wanted", {}, 0, true},
      {"listed", {listed}, 0, true},
      {"resolved 1",
       {listed, "resolved 0:1001:http://v/1001.flv:http://v/1001.mp4",
        "resolved 1:1002:http://v/1002.flv:http://v/1002.mp4"},
       2,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refuse);
    ScriptedServer server([](const std::string& request, std::size_t) { return answer(request); });
    ASSERT_TRUE(server.listening());
    RecordingEvents events(c.refuse);
    const OutlineRequest request{"1234567", server.url("/outline.dwr"),
                                 "127.0.0.1:" + std::to_string(server.port())};
    const OutlineOutcome outcome = fetch_course_outline(events, request);
    EXPECT_EQ(events.log, c.log);
    std::size_t lesson_requests = 0;
    for (const std::string& sent : server.requests()) lesson_requests += is_lesson_call(sent);
    EXPECT_EQ(lesson_requests, c.lesson_requests);
    EXPECT_EQ(outcome.superseded, c.superseded);
    // The outcome's lessons hold what was found up to the stop.
    if (c.refuse.empty()) {
      ASSERT_EQ(outcome.outline.size(), 3u);
      EXPECT_EQ(outcome.outline[2].number, 3);
      EXPECT_EQ(outcome.outline[2].name, "");
      EXPECT_EQ(outcome.outline[2].videos.mp4_shd, "http://v/1003.mp4");
      EXPECT_EQ(outcome.outline[2].videos.flv_hd, "");
    }
  }
}

// Each quality reads its own address: a mix-up here would put a file under the wrong column or
// hand a download manager the wrong definition.
TEST(OutlineEvents, EachQualityNamesItsOwnAddress) {
  const VideoAddresses videos{"flv-hd", "flv-sd", "flv-shd", "mp4-hd", "mp4-sd", "mp4-shd"};
  const std::pair<Quality, std::string_view> cases[] = {
      {Quality::kFlvHd, "flv-hd"}, {Quality::kFlvSd, "flv-sd"}, {Quality::kFlvShd, "flv-shd"},
      {Quality::kMp4Hd, "mp4-hd"}, {Quality::kMp4Sd, "mp4-sd"}, {Quality::kMp4Shd, "mp4-shd"},
  };
  for (const auto& [quality, expected] : cases) {
    EXPECT_EQ(videos.address(quality), expected);
    VideoAddresses written;
    written.address(quality) = "x";
    EXPECT_EQ(written.address(quality), "x");
    for (const Quality other : kAllQualities) {
      if (other != quality) {
        EXPECT_EQ(written.address(other), "") << static_cast<int>(other);
      }
    }
  }
}

}  // namespace
}  // namespace torvane::course
