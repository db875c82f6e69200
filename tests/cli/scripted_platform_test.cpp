// SPDX-License-Identifier: MIT
// The program against a platform whose answers each test chooses: failing lesson requests,
// hostile addresses and names.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "download/download_archive.h"
#include "tests/support/scripted_server.h"

namespace torvane::cli {
namespace {

using torvane::testing::http_response;
using torvane::testing::ScriptedReply;
using torvane::testing::ScriptedServer;

// Lesson IDs in the outline start here: lessons_[i] is listed with kFirstLessonId + i, and
// answer() subtracts this back to find the lesson a request names. For example, ID 7000002 leads
// to lessons_[1].
constexpr int kFirstLessonId = 7000001;

// One lesson as the scripted platform serves it: the name placed in the outline, the address its
// lesson answer carries, and the status line of that answer.
struct ScriptedLesson {
  std::string name;  // GBK
  // An empty address gives a lesson answer whose mp4-shd field is empty, which is how the tests
  // make lessons without an address.
  std::string address = "http://v/1.mp4";
  // Any status line other than 200 makes the CLI count that lesson request as failed and group it
  // by the reason text.
  std::string status_line = "HTTP/1.1 200 OK";  // of its lesson request
};

// Finds `key` only in the body, after the blank line that ends the headers, and returns what
// follows it up to the next '&'. If there is no body or no key, it returns an empty string. For
// example, a body of "c0-param0=string:7000001&x=1" gives "7000001".
std::string form_value(const std::string& request, std::string_view key) {
  const std::size_t body = request.find("\r\n\r\n");
  // Starting the search at the blank line keeps a match in the request line or the headers from
  // being taken.
  const std::size_t at = body == std::string::npos ? body : request.find(key, body);
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size();
  // With no '&' after the value, find gives npos, so the count is still huge and substr takes the
  // rest of the body.
  return request.substr(start, request.find('&', start) - start);
}

// The announcement page, the outline of one course made of `lessons`, and their lesson answers,
// all on one loopback port.
class ScriptedPlatform {
 public:
  // The handler ignores its second argument and answers every request through answer().
  explicit ScriptedPlatform(std::vector<ScriptedLesson> lessons)
      : lessons_(std::move(lessons)),
        server_([this](const std::string& request, std::size_t) { return answer(request); }) {}

  std::string announcement_url() const { return server_.url("/announcement.html"); }
  // Written without a scheme, in the form --platform-host takes; the port is whatever the server
  // bound.
  std::string platform_host() const { return "127.0.0.1:" + std::to_string(server_.port()); }
  // Every request the server has received so far; one test checks it is still empty.
  std::vector<std::string> requests() const { return server_.requests(); }

 private:
  // Routes on the request text alone. The announcement GET and the lesson DWR calls are matched.
  // Every other request, including the outline call, gets the outline.
  ScriptedReply answer(const std::string& request) const {
    // This is a prefix test at position 0; the trailing space keeps longer paths from matching.
    if (request.rfind("GET /announcement.html ", 0) == 0) {
      // The announcement puts this server's outline path inside the tag pair that carries the
      // outline address, so the CLI asks this same server for the outline.
      return {http_response("HTTP/1.1 200 OK", "",
                            "[软件版本]1.0[/软件版本][软件下载地址2]" +
                                server_.url("/outline.dwr") + "[/软件下载地址2]")};
    }
    // The first parameter of a lesson call is the lesson ID. std::stoi throws on an empty value,
    // and lessons_.at throws std::out_of_range for an ID outside the list.
    if (request.find("LessonLearnBean.getVideoLearnInfo") != std::string::npos) {
      const std::size_t index = static_cast<std::size_t>(
          std::stoi(form_value(request, "c0-param0=string:")) - kFirstLessonId);
      const ScriptedLesson& lesson = lessons_.at(index);
      // Only the mp4-shd field is set, so every other quality of the lesson has no address.
      return {
          http_response(lesson.status_line, "", "s0.mp4ShdUrl=\"" + lesson.address + "\";\r\n")};
    }
    // The outline is a DWR reply with one line per lesson, each using its own variable. For
    // example, two lessons give s0.id=7000001 and s1.id=7000002, with the names quoted as given.
    std::string outline = "//#DWR-REPLY\n";
    for (std::size_t i = 0; i < lessons_.size(); ++i) {
      const std::string var = "s" + std::to_string(i);
      outline += var + ".hasReferences=false;" + var +
                 ".id=" + std::to_string(kFirstLessonId + static_cast<int>(i)) + ";" + var +
                 ".lastLearnedTime=null;" + var + ".lessonName=\"" + lessons_[i].name + "\";\r\n";
    }
    // The outline is always answered with 200, whatever the lesson status lines are.
    return {http_response("HTTP/1.1 200 OK", "", outline)};
  }

  std::vector<ScriptedLesson> lessons_;
  ScriptedServer server_;  // last: its handlers read the members above
};

// What one run_cli call left behind: the exit code (-1 until the run returns) and both streams.
struct CliRun {
  int code = -1;
  std::string out;
  std::string err;
};

CliRun run(const ScriptedPlatform& platform, std::vector<std::string> args,
           bool show_progress = false) {
  args.insert(args.begin(), {"--announcement-url", platform.announcement_url(), "--platform-host",
                             platform.platform_host()});
  std::ostringstream out;
  std::ostringstream err;
  CliRun result;
  // The context's built-in addresses point at loopback port 1. The options prepended above are
  // what aim the run at the scripted platform.
  CliContext context{{"http://127.0.0.1:1/", "127.0.0.1:1"}, show_progress, {}};
  // Failed lesson requests are retried; the tests need not wait for it.
  context.retry_delay = std::chrono::milliseconds(1);
  result.code = run_cli(args, out, err, context);
  result.out = out.str();
  result.err = err.str();
  return result;
}

// Each case gives one status line per lesson. The run ends with 0 while any lesson request
// succeeded and with 6 when all of them failed. stderr holds one line that counts the failures and
// groups them by reason.
TEST(CliLessonRequests, FailuresAreCountedAndExplained) {
  const std::string ok = "HTTP/1.1 200 OK";
  const std::string missing = "HTTP/1.1 404 Not Found";
  const std::string broken = "HTTP/1.1 500 Internal Server Error";
  struct Case {
    const char* what;
    std::vector<std::string> status_lines;
    int code;
    const char* message;  // after "<n> of <total> lesson requests to <host> failed: "
  };
  const Case cases[] = {
      {"all answered", {ok, ok}, 0, nullptr},
      {"one failed", {ok, broken, ok}, 0, "1 of 3 * failed: 500 Internal Server Error\n"},
      {"two reasons",
       {missing, ok, broken, missing},
       0,
       "3 of 4 * failed: 404 Not Found (2 lessons); 500 Internal Server Error (1 lesson)\n"},
      {"all failed", {broken, broken}, 6, "2 of 2 * failed: 500 Internal Server Error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ScriptedLesson> lessons;
    for (const std::string& status_line : c.status_lines) {
      // The lessons differ only in their status line, so any change in the output comes from the
      // failures.
      lessons.push_back({"Lesson", "http://v/1.mp4", status_line});
    }
    const ScriptedPlatform platform(lessons);
    const CliRun r = run(platform, {"x/1234567"});
    EXPECT_EQ(r.code, c.code) << r.err;
    // The rows are printed all the same: names and IDs came through.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'),
              static_cast<long>(c.status_lines.size()) + 1);
    // A case without a message requires stderr to stay empty.
    if (!c.message) {
      EXPECT_TRUE(r.err.empty()) << r.err;
      continue;
    }
    std::string expected = c.message;
    expected.replace(expected.find('*'), 1, "lesson requests to " + platform.platform_host());
    EXPECT_EQ(r.err, "torvane-cli: " + expected);
  }
}

// A lesson whose request failed has no file: a download that leaves it out is not complete,
// although a list that leaves its addresses empty still is.
TEST(CliLessonRequests, ADownloadMissingALessonForAFailedRequestEndsWithNine) {
  // The second lesson's request fails with 500, so it has no address and no file can be fetched
  // for it.
  const ScriptedPlatform platform({{"Lesson", "http://v/1.mp4", "HTTP/1.1 200 OK"},
                                   {"Lesson", "", "HTTP/1.1 500 Internal Server Error"}});
  // The first lesson is in the archive, so nothing is fetched: only the second one is missing.
  download::DownloadTask first;
  // These three fields make the archive line that marks lesson 1 at mp4-shd as already complete.
  first.course_id = "1234567";
  first.lesson_id = std::to_string(kFirstLessonId);
  first.quality = course::Quality::kMp4Shd;
  // The random seed goes into the name, so runs that differ in seed use different archive files.
  const std::string archive = ::testing::TempDir() + "cli-lesson-requests-archive-" +
                              std::to_string(::testing::UnitTest::GetInstance()->random_seed());
  // Writes the single archive line, replacing any earlier file of that name.
  std::ofstream(archive, std::ios::binary) << download::DownloadArchive::line_of(first) << '\n';
  // Listing alone ends with 0 even though one lesson request failed.
  const CliRun listed = run(platform, {"x/1234567"});
  EXPECT_EQ(listed.code, 0) << listed.err;
  const CliRun downloaded =
      run(platform, {"--download", "--download-archive", archive, "--retries", "0", "x/1234567"});
  // The archive is removed right after the last run that reads it.
  std::remove(archive.c_str());
  // 9 marks a download that is not complete: lesson 2 has no file.
  EXPECT_EQ(downloaded.code, 9) << downloaded.err;
  // Lessons are named by their 1-based position and their name.
  EXPECT_NE(downloaded.err.find("lesson 2 (Lesson) left out"), std::string::npos) << downloaded.err;
  EXPECT_NE(downloaded.err.find("1 of 2 lesson requests to " + platform.platform_host() +
                                " failed: 500 Internal Server Error"),
            std::string::npos)
      << downloaded.err;
  EXPECT_NE(downloaded.out.find("1 already complete"), std::string::npos) << downloaded.out;
}

TEST(CliLessonRequests, AnUnreachablePlatformHostStopsAfterTheFirstLessons) {
  // Nothing listens on port 1: every lesson request is refused. Once the first three have
  // failed so, the others are not sent; a shorter course has all of its lessons tried.
  struct Case {
    int lessons;
    const char* jobs;
    const char* message;
  };
  // With 1 or 3 lessons, every lesson is tried. With 40 lessons, three fail and the other 37 are
  // not sent, and 8 jobs send no more than 1 job does.
  const Case cases[] = {
      {1, "1",
       "torvane-cli: 1 of 1 lesson requests to 127.0.0.1:1 failed: 711 发送请求失败!\n"
       "torvane-cli: the platform host 127.0.0.1:1 could not be reached (check "
       "--platform-host)\n"},
      {3, "1",
       "torvane-cli: 3 of 3 lesson requests to 127.0.0.1:1 failed: 711 发送请求失败!\n"
       "torvane-cli: the platform host 127.0.0.1:1 could not be reached (check "
       "--platform-host)\n"},
      {40, "1",
       "torvane-cli: 3 of 3 lesson requests to 127.0.0.1:1 failed: 711 发送请求失败!\n"
       "torvane-cli: the platform host 127.0.0.1:1 could not be reached, so the other 37 "
       "lessons were not asked for (check --platform-host)\n"},
      {40, "8",
       "torvane-cli: 3 of 3 lesson requests to 127.0.0.1:1 failed: 711 发送请求失败!\n"
       "torvane-cli: the platform host 127.0.0.1:1 could not be reached, so the other 37 "
       "lessons were not asked for (check --platform-host)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lessons) + " lessons, jobs " + c.jobs);
    const ScriptedPlatform platform(
        std::vector<ScriptedLesson>(static_cast<std::size_t>(c.lessons), {"Lesson"}));
    for (const char* format : {"tsv", "aria2"}) {
      SCOPED_TRACE(format);
      // This second --platform-host comes after the one run() prepends, and the expected messages
      // name it.
      const CliRun r = run(platform, {"--platform-host", "127.0.0.1:1", "--jobs", c.jobs,
                                      "--format", format, "x/1234567"});
      EXPECT_EQ(r.code, 6);
      // Lessons without any address are not each reported as left out of the hand-off.
      EXPECT_EQ(r.err, c.message);
    }
  }
  // The progress line is ended before the messages that follow it.
  const ScriptedPlatform platform(std::vector<ScriptedLesson>(12, {"Lesson"}));
  // With progress shown, the progress line is rewritten after a carriage return and stops at
  // lesson 3 of 12, when the third refusal ends the requests.
  const CliRun r = run(platform, {"--platform-host", "127.0.0.1:1", "x/1234567"}, true);
  EXPECT_EQ(r.code, 6);
  // The newline between the progress line and the first message is what this search requires.
  EXPECT_NE(r.err.find("\rlesson 3/12\ntorvane-cli: 3 of 3 lesson requests"), std::string::npos)
      << r.err;
}

TEST(CliLessonRequests, AnswersWithoutAnyAddressPointToTheCookies) {
  const std::string ok = "HTTP/1.1 200 OK";
  const std::string broken = "HTTP/1.1 500 Internal Server Error";
  const std::string no_address =
      "torvane-cli: no lesson has an address: the lesson answers held none, as for a paid "
      "course without a signed-in session (give the browser's cookies with --cookies FILE)\n";
  struct Case {
    const char* what;
    std::vector<ScriptedLesson> lessons;
    int code;
    std::string err;
  };
  // Code 8 means no lesson has any address, and it holds even when a request also failed. One
  // lesson with an address is enough for 0 and an empty stderr.
  const Case cases[] = {
      {"none has one", {{"One", ""}, {"Two", ""}}, 8, no_address},
      {"one failed, the others have none",
       {{"One", "", broken}, {"Two", ""}},
       8,
       "torvane-cli: 1 of 2 lesson requests to * failed: 500 Internal Server Error\n" + no_address},
      {"one has one", {{"One", ""}, {"Two", "http://v/2.mp4"}}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScriptedPlatform platform(c.lessons);
    std::string expected = c.err;
    // Only a message that names the host has a '*' to replace.
    if (const std::size_t star = expected.find('*'); star != std::string::npos) {
      expected.replace(star, 1, platform.platform_host());
    }
    const CliRun r = run(platform, {"x/1234567"});
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.err, expected);
    // The names and IDs are printed all the same.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'),
              static_cast<long>(c.lessons.size()) + 1);
  }
}

// A leading '#' and surrounding spaces both make an address that is not absolute, and the lesson
// is left out. The escape byte in a name is printed as '?'. The kept lessons keep their own
// numbers, 02 and 04.
TEST(CliAria2, LessonsWithoutAWebAddressAreLeftOutByName) {
  const ScriptedPlatform platform({{"First", "#http://v/1.mp4"},
                                   {"Second", "http://v/2.mp4"},
                                   {"Th\x1Bird", " http://v/3.mp4 "},
                                   {"Fourth", "http://v/4.mp4"}});
  const CliRun r = run(platform, {"--format", "aria2", "x/1234567"});
  EXPECT_EQ(r.code, 0) << r.err;
  // Each aria2 entry gives the output path as "<course ID>/<two-digit number> <name>.mp4" and the
  // course address as given for the referer.
  EXPECT_EQ(r.out,
            "http://v/2.mp4\n  out=1234567/02 Second.mp4\n  referer=x/1234567\n"
            "http://v/4.mp4\n  out=1234567/04 Fourth.mp4\n  referer=x/1234567\n");
  EXPECT_EQ(r.err,
            "torvane-cli: lesson 1 (First) left out: its mp4-shd address is not an absolute "
            "http, https or ftp address\n"
            "torvane-cli: lesson 3 (Th?ird) left out: its mp4-shd address is not an absolute "
            "http, https or ftp address\n");
}

TEST(CliTsv, NamesCannotDriveTheTerminal) {
  // The escapes arrive as \uXXXX in the outline, the way the platform writes such characters.
  const ScriptedPlatform platform({{"\\u001B]0;owned\\u0007\\u001B[2J\\u007F"}});
  const CliRun r = run(platform, {"x/1234567"});
  EXPECT_EQ(r.code, 0) << r.err;
  // Each decoded control character shows as '?', and the name sits between the tab-separated ID
  // and address columns.
  EXPECT_NE(r.out.find("\t?]0;owned??[2J?\t"), std::string::npos) << r.out;
  // None of the three control characters may reach stdout anywhere.
  for (const char control : {'\x1B', '\x07', '\x7F'}) {
    EXPECT_EQ(r.out.find(control), std::string::npos) << static_cast<int>(control);
  }
}

TEST(CliCourseId, IsCheckedBeforeTheAnnouncementIsAskedFor) {
  const ScriptedPlatform platform({{"One"}});
  // Each of these addresses is turned away with code 2 and a "no course ID" message.
  for (const char* address : {"no digits", "http://v/courses/012345", "x/12345"}) {
    SCOPED_TRACE(address);
    const CliRun r = run(platform, {address});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("no course ID"), std::string::npos) << r.err;
  }
  // No request at all reached the server, so the course ID check ran before the announcement was
  // fetched.
  EXPECT_TRUE(platform.requests().empty());
}

}  // namespace
}  // namespace torvane::cli
