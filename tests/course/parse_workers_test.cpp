// SPDX-License-Identifier: MIT
// The parse command and its workers against a scripted platform, including two overlapping
// parses. Runs under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/parse_workers.h"
#include "course/lesson_columns.h"
#include "tests/course/fake_view.h"
#include "tests/course/gbk_literals.h"
#include "tests/support/scripted_server.h"

namespace torvane::course {
namespace {

using namespace std::chrono_literals;
using app::ParseWorkers;
using testing::FakeView;
using torvane::testing::http_response;
using torvane::testing::ScriptedReply;
using torvane::testing::ScriptedServer;

// Returns the value of key in the request body, that is, after the blank line that ends the
// headers, up to the next '&' or the end. A missing '&' gives npos, and the count npos - start
// makes substr take the rest. For example, "c0-param0=string:12341001&c0-param1=string:1234" gives
// "12341001". A missing body or key gives "".
std::string param(const std::string& request, std::string_view key) {
  const std::size_t body = request.find("\r\n\r\n");
  if (body == std::string::npos) return {};
  const std::size_t at = request.find(key, body);
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size();
  return request.substr(start, request.find('&', start) - start);
}

// Platform::answer treats any request without this method name as an outline call.
bool is_lesson_call(const std::string& request) {
  return request.find("LessonLearnBean.getVideoLearnInfo") != std::string::npos;
}

// A course's lessons: names "<prefix>1".."<prefix>n", IDs course ID followed by 4 digits.
std::string outline(const std::string& course, std::string_view prefix, int lessons, int names) {
  std::string answer = "//#DWR-REPLY\n";
  // The ID is the course followed by 1000 + i; for course "1234567" and i = 1 that is
  // "12345671001".
  for (int i = 1; i <= lessons; ++i) {
    const std::string var = "s" + std::to_string(i);
    answer += var + ".hasReferences=false;" + var + ".id=" + course + std::to_string(1000 + i) +
              ";" + var + ".lastLearnedTime=null;";
    // Only the first `names` lessons get a lessonName, so with lessons 3 and names 2 the third row
    // has no name.
    if (i <= names)
      answer += var + ".lessonName=\"" + std::string(prefix) + std::to_string(i) + "\";";
    answer += "\r\n";
  }
  return answer;
}

// The scripted server's whole behaviour: each course's size and the delays given with its replies,
// which keep one run waiting so that a newer parse can overtake it.
struct Platform {
  struct Course {
    std::string id;
    std::string prefix;
    int lessons;
    int names;
    std::chrono::milliseconds outline_delay;
    std::chrono::milliseconds lesson_delay;
  };
  std::vector<Course> courses;

  ScriptedReply answer(const std::string& request) const {
    if (is_lesson_call(request)) {
      const std::string lesson = param(request, "c0-param0=string:");
      const std::string course = param(request, "c0-param1=string:");
      const std::string body =
          "s0.mp4ShdUrl=\"http:\\/\\/v\\/" + course + "\\/" + lesson + ".mp4\";\r\n";
      for (const Course& c : courses) {
        if (c.id == course) return {http_response("HTTP/1.1 200 OK", "", body), c.lesson_delay};
      }
      // A lesson of an unknown course still gets its address, with no delay.
      return {http_response("HTTP/1.1 200 OK", "", body)};
    }
    const std::string course = param(request, "c0-param0=string:");
    for (const Course& c : courses) {
      if (c.id == course) {
        return {http_response("HTTP/1.1 200 OK", "", outline(c.id, c.prefix, c.lessons, c.names)),
                c.outline_delay};
      }
    }
    // An unknown course's outline has only the header line and no lessons.
    return {http_response("HTTP/1.1 200 OK", "", "//#DWR-REPLY\n")};
  }
};

class ParseWorkersTest : public ::testing::Test {
 protected:
  // Each test calls start first. platform_ is set before the server exists, because the server's
  // handler reads it through this.
  void start(Platform platform) {
    platform_ = std::move(platform);
    server_ = std::make_unique<ScriptedServer>(
        [this](const std::string& request, std::size_t) { return platform_.answer(request); });
    ASSERT_TRUE(server_->listening());
    info_.download_url2 = server_->url("/outline.dwr");
    // view_ is passed as both of the first two arguments, and info_ now points at this server's
    // outline address.
    workers_ = std::make_unique<ParseWorkers>(
        view_, view_, info_, BuildSettings{"", "127.0.0.1:" + std::to_string(server_->port())});
  }

  // Lesson requests the server got, as "course/lesson".
  std::vector<std::string> lesson_requests(const std::string& course) const {
    std::vector<std::string> found;
    for (const std::string& request : server_->requests()) {
      // Keeps only the lesson calls whose second parameter is this course, and returns the lesson
      // IDs they asked for.
      if (is_lesson_call(request) && param(request, "c0-param1=string:") == course) {
        found.push_back(param(request, "c0-param0=string:"));
      }
    }
    return found;
  }

  // The workers are destroyed here, before the server, view_ and info_ they were given.
  void TearDown() override { workers_.reset(); }

  Platform platform_;
  FakeView view_;
  SoftwareInfo info_;
  std::unique_ptr<ScriptedServer> server_;
  std::unique_ptr<ParseWorkers> workers_;
};

// The status-0 text that a finished run leaves behind: the hint prefix followed by the
// all-resolved message.
const std::string kDone = std::string(testing::kHintPrefix) + std::string(testing::kAllResolved);

// The list and status line as the run of course 2222222 (lessons "B1" and "B2") leaves them:
// its two rows and the final hint, which with `only_final_hint` no older run wrote as well.
void expect_course_b_shown(FakeView& view, bool only_final_hint = true) {
  const auto rows = view.rows();
  ASSERT_EQ(rows.size(), 2u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    // Course B's IDs are 22222221001 and 22222221002, following outline's course plus 1000 + i.
    const std::string id = "2222222" + std::to_string(1001 + i);
    EXPECT_EQ(rows[i].cells[course::kNameColumn], "B" + std::to_string(i + 1));
    EXPECT_EQ(rows[i].cells[course::kIdColumn], id);
    EXPECT_EQ(rows[i].cells[course::address_column(course::Quality::kMp4Shd)],
              "http://v/2222222/" + id + ".mp4");
  }
  EXPECT_EQ(view.status_text(0), kDone);
  const auto log = view.log();
  if (only_final_hint) {
    // Exactly one log entry set the final hint, so no overtaken run also reached its end.
    EXPECT_EQ(std::count(log.begin(), log.end(), "status0:" + kDone), 1);
  }
}

// The address holds only a five-digit number, so parse_command returns nullopt, and neither the
// view nor the server sees anything.
TEST_F(ParseWorkersTest, AddressWithoutCourseIdStartsNothing) {
  start({});
  EXPECT_EQ(workers_->parse_command("http://example.org/course/12345"), std::nullopt);
  workers_->wait_idle();
  EXPECT_TRUE(view_.log().empty());
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(ParseWorkersTest, OneParseFillsTheListAndFewerNamesLeaveEmptyCells) {
  // Three lessons and only two names, with no delays: the third row must have an empty name cell.
  start({{{"1234567", "L", 3, 2, 0ms, 0ms}}});
  // A row already in the list. Only three rows remain after the parse, so the list is cleared, but
  // the log still begins with this append.
  view_.append_row("old");
  EXPECT_EQ(workers_->parse_command("http://example.org/courses/1234567?x=1"), "1234567");
  workers_->wait_idle();

  const auto rows = view_.rows();
  ASSERT_EQ(rows.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& cells = rows[static_cast<std::size_t>(i)].cells;
    const std::string id = "1234567" + std::to_string(1001 + i);
    EXPECT_EQ(cells[course::kNumberColumn], std::to_string(i + 1));
    EXPECT_EQ(cells[course::kNameColumn], i < 2 ? "L" + std::to_string(i + 1) : "");
    EXPECT_EQ(cells[course::kIdColumn], id);
    EXPECT_EQ(cells[course::address_column(course::Quality::kMp4Shd)],
              "http://v/1234567/" + id + ".mp4");
    for (const course::Quality quality : course::kAllQualities) {
      if (quality != course::Quality::kMp4Shd) {
        EXPECT_EQ(cells[course::address_column(quality)], "");
      }
    }
  }
  const auto log = view_.log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "append:old");
  // The parsing hint is the first thing the run writes, directly after the test's own append.
  EXPECT_EQ(log[1],
            "status0:" + std::string(testing::kHintPrefix) + std::string(testing::kParsing));
  EXPECT_EQ(log.back(), "status0:" + kDone);
  EXPECT_EQ(lesson_requests("1234567").size(), 3u);
}

TEST_F(ParseWorkersTest, NewerParseTakesOverWhileTheOlderWaitsForItsOutline) {
  // Course 1111111's outline is held back 400 ms, so the second command comes while the first run
  // still waits; that run must write nothing and ask for no lessons.
  start({{{"1111111", "A", 3, 3, 400ms, 0ms}, {"2222222", "B", 2, 2, 0ms, 0ms}}});
  ASSERT_TRUE(workers_->parse_command("https://example.org/1111111"));
  ASSERT_TRUE(workers_->parse_command("https://example.org/2222222"));
  workers_->wait_idle();

  expect_course_b_shown(view_);
  for (const std::string& entry : view_.log()) {
    EXPECT_EQ(entry.find("1111111"), std::string::npos) << entry;
    // A third row can only come from course A, since B has two lessons.
    EXPECT_NE(entry, "append:3") << "the older run added a row";
  }
  EXPECT_TRUE(lesson_requests("1111111").empty());
  EXPECT_EQ(lesson_requests("2222222").size(), 2u);
}

TEST_F(ParseWorkersTest, NewerParseStopsTheOlderInItsLessonLoop) {
  // A has six lessons at 100 ms each, so its lesson loop is still running when B starts; B's 50 ms
  // outline delay lets A send one more request.
  start({{{"1111111", "A", 6, 6, 0ms, 100ms}, {"2222222", "B", 2, 2, 50ms, 0ms}}});
  ASSERT_TRUE(workers_->parse_command("https://example.org/1111111"));
  // Polls for up to 5 s until A's first lesson request arrives, so the takeover falls inside A's
  // lesson loop rather than before it.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (lesson_requests("1111111").empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_FALSE(lesson_requests("1111111").empty());

  ASSERT_TRUE(workers_->parse_command("https://example.org/2222222"));
  // Both snapshots are taken right after the newer command returns; the checks below allow what A
  // had under way at that moment.
  const std::size_t requests_at_takeover = lesson_requests("1111111").size();
  const std::size_t log_at_takeover = view_.log().size();
  workers_->wait_idle();

  // At most the request that was on its way when the newer parse came; none after it.
  EXPECT_LE(lesson_requests("1111111").size(), requests_at_takeover + 1);
  const auto log = view_.log();
  for (std::size_t i = log_at_takeover; i < log.size(); ++i) {
    EXPECT_EQ(log[i].find("1111111"), std::string::npos) << log[i];
    EXPECT_EQ(log[i].find(":A"), std::string::npos) << log[i];
  }
  expect_course_b_shown(view_);
  // Each run asked with its own course ID throughout.
  for (const std::string& lesson : lesson_requests("2222222")) {
    // rfind with position 0 checks that the lesson ID starts with the course ID.
    EXPECT_EQ(lesson.rfind("2222222", 0), 0u) << lesson;
  }
  for (const std::string& lesson : lesson_requests("1111111")) {
    EXPECT_EQ(lesson.rfind("1111111", 0), 0u) << lesson;
  }
}

TEST_F(ParseWorkersTest, ManyQuickParsesEndWithTheLastCourse) {
  start({{{"1111111", "A", 2, 2, 20ms, 5ms}, {"2222222", "B", 2, 2, 20ms, 5ms}}});
  // Six commands alternate A, B, A, B, A, B, with pauses of 0, 7, 14, 21, 28 and 35 ms, so some
  // overlap while others may finish; the last is B.
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(workers_->parse_command(i % 2 == 0 ? "x/1111111" : "x/2222222"));
    std::this_thread::sleep_for(std::chrono::milliseconds(7 * i));
  }
  workers_->wait_idle();
  // An older run may have finished before the next command came; only the end state counts.
  expect_course_b_shown(view_, /*only_final_hint=*/false);
}

}  // namespace
}  // namespace torvane::course
