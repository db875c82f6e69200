// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/lesson_output.h"
#include "cli/run_cli.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"

namespace torvane::cli {
namespace {

using tools::DemoPlatform;
using tools::DemoPlatformOptions;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> pieces(1);
  for (const char c : line) {
    if (c == separator) {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

struct CliRun {
  int code = -1;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  void start(DemoPlatformOptions options = {}) {
    platform_ = std::make_unique<DemoPlatform>(std::move(options));
    ASSERT_TRUE(platform_->listening()) << platform_->error();
  }

  // Runs the program with the demo platform's addresses in front of `args`.
  CliRun run(std::vector<std::string> args) {
    if (platform_) {
      args.insert(args.begin(), {"--announcement-url", platform_->announcement_url(),
                                 "--platform-host", platform_->platform_host()});
    }
    std::ostringstream out;
    std::ostringstream err;
    CliRun result;
    result.code =
        run_cli(args, out, err, CliContext{{"http://127.0.0.1:1/", "127.0.0.1:1"}, false, {}});
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  std::string page(std::string_view course_id) { return platform_->course_page_url(course_id); }

  std::unique_ptr<DemoPlatform> platform_;
};

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--format"},
      {"--format", "csv", "x/1234567"},
      {"--quality=mp5", "x/1234567"},
      {"--bogus", "x/1234567"},
      {"x/1234567", "y/7654321"},
      {"--platform-host=", "x/1234567"},
      {"--platform-host", "http://example.org", "x/1234567"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.empty() ? "(none)" : args.front());
    const CliRun r = run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
  }
}

TEST(CliOptions, PlatformHostIsHostAndPort) {
  struct Case {
    const char* host;
    bool accepted;
  };
  const Case cases[] = {
      {"127.0.0.1:18080", true},
      {"courses.example.org", true},
      {"my-host_1.example:65535", true},
      {"[::1]:8080", true},
      {"[::1]", true},
      {"", false},
      {"http://example.org", false},
      {"127.0.0.1:abc", false},
      {"127.0.0.1:99999", false},
      {"127.0.0.1:0", false},
      {"127.0.0.1:", false},
      {":8080", false},
      {"a:b:c", false},
      {"[::1", false},
      {"[::1]8080", false},
      {"[]:80", false},
      {"host name", false},
      {"host\r\nX: y", false},
      {"user@host", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const ParsedOptions parsed =
        parse_options({"--platform-host", c.host, "x/1234567"}, course::BuildSettings{});
    ASSERT_EQ(parsed.options.has_value(), c.accepted) << parsed.error;
    if (c.accepted) {
      EXPECT_EQ(parsed.options->settings.platform_host, c.host);
    }
  }
}

TEST(CliOptions, AnnouncementUrlFromTheTerminalBecomesGbk) {
  // "公告" typed in a UTF-8 terminal reaches the core as the GBK bytes B9 AB B8 E6.
  const ParsedOptions parsed = parse_options(
      {"--announcement-url", "http://127.0.0.1/\xE5\x85\xAC\xE5\x91\x8A.html", "x/1234567"},
      course::BuildSettings{});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
  EXPECT_EQ(parsed.options->settings.announcement_url, "http://127.0.0.1/\xB9\xAB\xB8\xE6.html");
}

TEST_F(CliTest, HelpDocumentsOptionsFormatsAndExitCodes) {
  const CliRun r = run({"--help"});
  EXPECT_EQ(r.code, 0);
  for (const char* word :
       {"--announcement-url", "--platform-host", "--format", "--quality", "tsv", "jsonl", "aria2",
        "mp4-shd", "Exit codes", "  5  ", "--version", "  6  ", "  7  "}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
}

TEST_F(CliTest, VersionPrintsTheNameAndVersion) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"-V"},
        std::vector<std::string>{"-V", "x/1234567"}}) {
    SCOPED_TRACE(args.back());
    const CliRun r = run(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "torvane-cli 1.0\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(CliTest, NoCourseIdExitsWithTwo) {
  start();
  const CliRun r = run({"http://127.0.0.1/courses/12345"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("course ID"), std::string::npos) << r.err;
}

TEST_F(CliTest, TsvHasTheTitlesAndOneRowPerLesson) {
  start();
  const CliRun r = run({page(tools::kDemoCourseId)});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = lines_of(r.out);
  const auto course = tools::DemoCourse::find(tools::kDemoCourseId);
  ASSERT_TRUE(course);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(course->lesson_count()) + 1);
  EXPECT_EQ(
      lines[0],
      "编号\t课程名\t课程ID\tflv标清下载\tflv高清下载\tflv超清下载\tmp4标清下载\tmp4高清下载\t"
      "mp4超清下载");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto cells = split(lines[i], '\t');
    ASSERT_EQ(cells.size(), 9u) << lines[i];
    EXPECT_EQ(cells[0], std::to_string(i));
    EXPECT_EQ(cells[2],
              std::to_string(course->chapters()[0].lessons[0].id + static_cast<long>(i) - 1));
    EXPECT_EQ(cells[3].rfind(platform_->base_url() + "/video/", 0), 0u) << cells[3];
  }
}

TEST_F(CliTest, JsonlEscapesAwkwardNames) {
  start();
  const CliRun r = run({"--format", "jsonl", page(tools::kAwkwardNamesCourseId)});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0].rfind("{\"number\":1,\"name\":\"第一课：开始学习\",\"id\":\"", 0), 0u)
      << lines[0];
  EXPECT_NE(lines[2].find("\"name\":\"Say \\\"hello\\\" to C++\""), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("\"name\":\"C:\\\\temp\\\\new folder\\\\\""), std::string::npos)
      << lines[3];
  EXPECT_NE(lines[9].find("\"number\":10,\"name\":\"\""), std::string::npos) << lines[9];
  for (const auto& line : lines) {
    for (const char* key : {"\"flv_hd\":\"", "\"flv_sd\":\"", "\"flv_shd\":\"", "\"mp4_hd\":\"",
                            "\"mp4_sd\":\"", "\"mp4_shd\":\"http://"}) {
      EXPECT_NE(line.find(key), std::string::npos) << key << " in " << line;
    }
    EXPECT_EQ(line.back(), '}');
  }
}

TEST_F(CliTest, Aria2NamesFilesSafelyAndSkipsMissingAddresses) {
  start();
  const CliRun r = run({"--format=aria2", page(tools::kAwkwardNamesCourseId)});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0].rfind(platform_->base_url() + "/video/", 0), 0u);
  EXPECT_NE(lines[0].find("mp4-shd.mp4"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "  out=01 第一课：开始学习.mp4");
  EXPECT_EQ(lines[5], "  out=03 Say _hello_ to C++.mp4");
  EXPECT_EQ(lines[7], "  out=04 C__temp_new folder_.mp4");
  EXPECT_EQ(lines[13], "  out=07 路径 a_b_c.mp4");
  EXPECT_EQ(lines[19], "  out=10.mp4");

  const CliRun missing =
      run({"--format", "aria2", "--quality", "flv-hd", page(tools::kMissingFieldsCourseId)});
  ASSERT_EQ(missing.code, 0) << missing.err;
  const auto kept = lines_of(missing.out);
  ASSERT_EQ(kept.size(), 4u);  // lessons 2 and 3 have no flv-hd address
  EXPECT_NE(kept[0].find("flv-hd.flv"), std::string::npos) << kept[0];
  EXPECT_EQ(kept[1].rfind("  out=01 ", 0), 0u) << kept[1];
  EXPECT_EQ(kept[3].rfind("  out=04 ", 0), 0u) << kept[3];
}

TEST_F(CliTest, OtherVersionExitsWithThree) {
  DemoPlatformOptions options;
  options.announcement.version = "1.1";
  start(std::move(options));
  const CliRun r = run({page(tools::kDemoCourseId)});
  EXPECT_EQ(r.code, 3);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("软件有更新"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("download address: http://"), std::string::npos) << r.err;
}

TEST_F(CliTest, NotUsableExitsWithFour) {
  DemoPlatformOptions options;
  options.announcement.usable = false;
  start(std::move(options));
  const CliRun r = run({page(tools::kDemoCourseId)});
  EXPECT_EQ(r.code, 4);
  EXPECT_NE(r.err.find("软件已经被查水表"), std::string::npos) << r.err;
}

TEST_F(CliTest, NoLessonsExitsWithFiveAndSaysWhy) {
  start();
  const CliRun failed = run({page(tools::kServerErrorCourseId)});
  EXPECT_EQ(failed.code, 5);
  EXPECT_TRUE(failed.out.empty());
  EXPECT_NE(failed.err.find("500"), std::string::npos) << failed.err;

  // Nothing answers the announcement: what failed is that request, not an outline request to
  // an empty address.
  platform_.reset();
  const CliRun unreadable = run({"--announcement-url", "http://127.0.0.1:1/a.html", "x/1234567"});
  EXPECT_EQ(unreadable.code, 5);
  EXPECT_NE(unreadable.err.find("the announcement page http://127.0.0.1:1/a.html could not be "
                                "read (711 发送请求失败!)"),
            std::string::npos)
      << unreadable.err;
  EXPECT_EQ(unreadable.err.find("701"), std::string::npos) << unreadable.err;
}

TEST_F(CliTest, ProgressGoesToStderrOnlyWhenAsked) {
  start();
  const std::vector<std::string> args = {"--announcement-url", platform_->announcement_url(),
                                         "--platform-host", platform_->platform_host(),
                                         page(tools::kMissingFieldsCourseId)};
  for (const bool progress : {false, true}) {
    SCOPED_TRACE(progress);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(run_cli(args, out, err, CliContext{{}, progress, {}}), 0);
    if (progress) {
      EXPECT_NE(err.str().find("lesson 1/4"), std::string::npos) << err.str();
      EXPECT_NE(err.str().find("lesson 4/4\n"), std::string::npos) << err.str();
    } else {
      EXPECT_TRUE(err.str().empty()) << err.str();
    }
    EXPECT_EQ(out.str().find("lesson"), std::string::npos);
  }
}

TEST(CliOutput, TsvCellsHoldNoControlCharacters) {
  struct Case {
    const char* name;  // GBK, as the list holds it
    const char* cell;  // UTF-8
  };
  const Case cases[] = {
      {"a\tb\r\nc", "a b  c"},
      // A terminal title, a bell, a screen clear, a backspace, NUL's neighbours and DEL.
      {"\x1B]0;owned\x07x\x1B[2J\x08\x01\x1F\x7F", "?]0;owned?x?[2J????"},
      {"\xB5\xDA\x1B\xD2\xBB", "第?一"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LessonRow row;
    row[0] = "1";
    row[1] = c.name;
    row[2] = "42";
    row[8] = "http://v/\x1B[1m.mp4";
    std::ostringstream out;
    write_tsv(out, {row});
    const auto lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], std::string("1\t") + c.cell + "\t42\t\t\t\t\t\thttp://v/?[1m.mp4");
  }
}

TEST(CliOutput, Aria2WritesOnlyAbsoluteWebAddresses) {
  struct Case {
    const char* address;
    bool written;
  };
  const Case cases[] = {
      {"http://v/1.mp4", true},
      {"HTTPS://v/1.mp4", true},
      {"ftp://v/1.mp4", true},
      {"http://v/a b.mp4", true},  // the inner space is percent-encoded
      {"#http://v/1.mp4", false},
      {" http://v/1.mp4", false},
      {"http://v/1.mp4 ", false},
      {"http://v/1.mp4\t", false},
      {"http://", false},
      {"http:///1.mp4", false},
      {"http://#x", false},
      {"//v/1.mp4", false},
      {"/video/1.mp4", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"  dir=/tmp", false},
  };
  std::vector<LessonRow> rows;
  for (const Case& c : cases) {
    LessonRow& row = rows.emplace_back();
    row[0] = std::to_string(rows.size());
    row[1] = "Lesson";
    row[8] = c.address;
  }
  std::ostringstream out;
  const Aria2Written written = write_aria2(out, rows, Quality::kMp4Shd);

  // Each written lesson is its URI line and its own out= line, in row order.
  const auto lines = lines_of(out.str());
  std::vector<std::size_t> expected_skipped;
  std::size_t line = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].address);
    EXPECT_EQ(is_download_address(cases[i].address), cases[i].written);
    if (!cases[i].written) {
      expected_skipped.push_back(i);
      continue;
    }
    ASSERT_LT(line + 1, lines.size());
    EXPECT_NE(lines[line].front(), ' ');
    EXPECT_EQ(lines[line + 1], "  out=" + std::string(i + 1 < 10 ? "0" : "") +
                                   std::to_string(i + 1) + " Lesson.mp4");
    line += 2;
  }
  EXPECT_EQ(line, lines.size());
  EXPECT_EQ(written.lessons, static_cast<int>(lines.size() / 2));
  EXPECT_EQ(written.skipped, expected_skipped);
  EXPECT_NE(out.str().find("http://v/a%20b.mp4\n"), std::string::npos) << out.str();
}

TEST(CliOutput, Aria2FileNamesAreCreatableAndDistinct) {
  // 100 CJK characters (300 bytes) and a name that differs only in letter case after cutting.
  std::string long_name;
  for (int i = 0; i < 100; ++i) long_name += "\xBF\xCE";  // 课
  std::vector<LessonRow> rows(2);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i][0] = std::to_string(i + 1);
    rows[i][1] = long_name;
    rows[i][3] = "http://v/" + std::to_string(i) + ".flv";
  }
  std::ostringstream out;
  EXPECT_EQ(write_aria2(out, rows, Quality::kFlvHd).lessons, 2);
  const auto lines = lines_of(out.str());
  ASSERT_EQ(lines.size(), 4u);
  for (const std::size_t i : {1u, 3u}) {
    SCOPED_TRACE(i);
    const std::string name = lines[i].substr(std::string("  out=").size());
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 4), ".flv");
    EXPECT_EQ(name.rfind(std::string("0") + std::to_string(i / 2 + 1) + " 课课", 0), 0u) << name;
  }
  EXPECT_NE(lines[1], lines[3]);
}

TEST(CliOutput, JsonStrings) {
  EXPECT_EQ(json_string("a\"b\\c\n\t\x01/"), "\"a\\\"b\\\\c\\n\\t\\u0001/\"");
  EXPECT_EQ(json_string("第一课："), "\"第一课：\"");  // "：" holds the byte 0x9A
  // DEL and the C1 controls (here U+009B, a terminal's one-byte CSI) are escaped as well.
  EXPECT_EQ(json_string("a\x7F\xC2\x9B[2J\xC2\xA0"), "\"a\\u007F\\u009B[2J\xC2\xA0\"");
}

#ifdef TORVANE_CLI_PATH
// The built program itself: arguments, exit code and output through a real process.
TEST_F(CliTest, BuiltProgramPrintsTheTable) {
  start();
  const std::string command = std::string(TORVANE_CLI_PATH) + " --platform-host " +
                              platform_->platform_host() + " --announcement-url " +
                              platform_->announcement_url() + " '" + page(tools::kDemoCourseId) +
                              "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto lines = lines_of(out);
  ASSERT_GT(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("编号\t课程名", 0), 0u);

  const int usage = std::system((std::string(TORVANE_CLI_PATH) + " >/dev/null 2>&1").c_str());
  EXPECT_EQ(WEXITSTATUS(usage), 2);
}
#endif

}  // namespace
}  // namespace torvane::cli
