// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/lesson_output.h"
#include "cli/run_cli.h"
#include "course/lesson_columns.h"
#include "tests/support/run_program.h"
#include "tests/support/scripted_server.h"
#include "tests/support/wine_probe.h"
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
    CliContext context{{"http://127.0.0.1:1/", "127.0.0.1:1"}, false, {}};
    context.retry_delay = std::chrono::milliseconds(1);
    context.input = &input_;
    context.environment = [this](std::string_view name) -> std::optional<std::string> {
      const auto found = environment_.find(std::string(name));
      if (found == environment_.end()) return std::nullopt;
      return found->second;
    };
    result.code = run_cli(args, out, err, context);
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  std::string page(std::string_view course_id) { return platform_->course_page_url(course_id); }

  std::unique_ptr<DemoPlatform> platform_;
  std::istringstream input_;                        // standard input for "-"
  std::map<std::string, std::string> environment_;  // the proxy variables
};

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--format"},
      {"--format", "csv", "x/1234567"},
      {"--quality=mp5", "x/1234567"},
      {"--bogus", "x/1234567"},
      {"--jobs", "17", "x/1234567"},
      {"--jobs=0", "x/1234567"},
      {"--retries=-1", "x/1234567"},
      {"--timeout", "0", "x/1234567"},
      {"--sleep-requests", "-1", "x/1234567"},
      {"-o", "../{name}.{ext}", "x/1234567"},
      {"-o", "/tmp/{name}", "x/1234567"},
      {"-o", "{title}.{ext}", "x/1234567"},
      {"--proxy", "socks5://proxy:8080", "x/1234567"},
      {"--proxy", "http://", "x/1234567"},
      {"--quality", "mp4-hd,", "x/1234567"},
      {"--outline-url", "ftp://x/y", "x/1234567"},
      {"--cookies", "-", "-a", "-"},
      {"--cookies=VALUE"},
      {"--cookies-from-browser", "chrome", "x/1234567"},
      {"--cookies-from-browser=", "x/1234567"},
      {"--cookies-from-browser", "firefoxdefault", "x/1234567"},
      {"--platform-host=", "x/1234567"},
      {"--platform-host", "http://example.org", "x/1234567"},
      // File names and a folder where the format has no place for them.
      {"--format", "ef2", "-o", "{name}.{ext}", "x/1234567"},
      {"--format=m3u", "--name-template={name}.{ext}", "x/1234567"},
      {"-o", "{name}.{ext}", "x/1234567"},
      {"--format", "jsonl", "-o", "{name}.{ext}", "x/1234567"},
      {"--format", "ef2", "--output-dir", "videos", "x/1234567"},
      {"--format", "m3u", "--output-dir", "videos", "x/1234567"},
      {"--format", "json", "--output-dir", "videos", "x/1234567"},
      {"--output-dir", "videos", "x/1234567"},
      // Downloads: bad values, options of a download without one, listing options with one.
      {"--download", "--download-jobs", "0", "x/1234567"},
      {"--download", "--download-jobs=17", "x/1234567"},
      {"--download", "--download-jobs", "two", "x/1234567"},
      {"--download", "--limit-rate", "0", "x/1234567"},
      {"--download", "--limit-rate", "2X", "x/1234567"},
      {"--download", "--limit-rate", "-1M", "x/1234567"},
      {"--download", "--limit-rate", "1.5M", "x/1234567"},
      {"--download", "--limit-rate", "M", "x/1234567"},
      {"--download", "--limit-rate", "99999999999G", "x/1234567"},
      {"--download", "--progress", "fancy", "x/1234567"},
      {"--download", "--progress=", "x/1234567"},
      {"--download", "--download-archive=", "x/1234567"},
      {"--download", "--format", "aria2", "x/1234567"},
      {"--download", "--output", "lessons.tsv", "x/1234567"},
      {"--download-jobs", "4", "x/1234567"},
      {"--limit-rate", "2M", "x/1234567"},
      {"--progress", "json", "x/1234567"},
      {"--download-archive", "done.txt", "x/1234567"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.empty() ? "(none)" : args.front() + (args.size() > 1 ? " " + args[1] : ""));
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

TEST(CliOptions, FileNamesAndFolderGoOnlyWhereTheFormatHoldsThem) {
  struct Case {
    const char* format;
    bool takes_names;
    bool takes_folder;
  };
  const Case cases[] = {
      {"aria2", true, true}, {"json", true, false}, {"ef2", false, false},
      {"m3u", false, false}, {"tsv", false, false}, {"jsonl", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const ParsedOptions names = parse_options(
        {"--format", c.format, "-o", "{index}.{ext}", "x/1234567"}, course::BuildSettings{});
    EXPECT_EQ(names.options.has_value(), c.takes_names) << names.error;
    const ParsedOptions folder = parse_options(
        {"--format", c.format, "--output-dir", "videos", "x/1234567"}, course::BuildSettings{});
    EXPECT_EQ(folder.options.has_value(), c.takes_folder) << folder.error;
    if (!c.takes_names) {
      EXPECT_EQ(names.error, "--format " + std::string(c.format) +
                                 " writes no file names, so -o/--name-template has no place "
                                 "there (aria2, json and --download take it)");
    }
    if (!c.takes_folder) {
      EXPECT_EQ(folder.error, "--format " + std::string(c.format) +
                                  " writes no folder, so --output-dir has no place there "
                                  "(aria2 and --download take it)");
    }
  }
}

TEST(CliOptions, DownloadOptions) {
  const ParsedOptions defaults = parse_options({"--download", "x/1234567"}, {});
  ASSERT_TRUE(defaults.options) << defaults.error;
  EXPECT_TRUE(defaults.options->download);
  EXPECT_EQ(defaults.options->download_jobs, 2);
  EXPECT_EQ(defaults.options->limit_rate, 0u);
  EXPECT_EQ(defaults.options->progress, ProgressStyle::kAuto);
  EXPECT_EQ(defaults.options->output_dir, "");

  const ParsedOptions given = parse_options(
      {"--download", "--download-jobs", "16", "--limit-rate", "500K", "--progress", "json",
       "--download-archive", "done.txt", "-o", "{index}.{ext}", "--output-dir", "视频", "x/1"},
      {});
  ASSERT_TRUE(given.options) << given.error;
  EXPECT_EQ(given.options->download_jobs, 16);
  EXPECT_EQ(given.options->limit_rate, 500u * 1024);
  EXPECT_EQ(given.options->progress, ProgressStyle::kJson);
  EXPECT_EQ(given.options->download_archive, "done.txt");
  EXPECT_TRUE(given.options->name_template);
  EXPECT_EQ(given.options->output_dir, "视频");

  const ParsedOptions plain = parse_options({"--download", "--progress=plain", "x/1"}, {});
  ASSERT_TRUE(plain.options) << plain.error;
  EXPECT_EQ(plain.options->progress, ProgressStyle::kPlain);
}

TEST(CliOptions, ByteRates) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> rate;
  } cases[] = {
      {"1", 1},
      {"65536", 65536},
      {"500K", 500 * 1024},
      {"500k", 500 * 1024},
      {"2M", 2 * 1024 * 1024},
      {"1G", std::uint64_t{1} << 30},
      {"8589934592G", std::uint64_t{1} << 63},
      {"8589934593G", std::nullopt},
      {"9223372036854775808", std::uint64_t{1} << 63},
      {"9223372036854775809", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"0", std::nullopt},
      {"0K", std::nullopt},
      {"", std::nullopt},
      {"K", std::nullopt},
      {"2MB", std::nullopt},
      {"2 M", std::nullopt},
      {"+2M", std::nullopt},
      {"1.5M", std::nullopt},
      {"2T", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_byte_rate(c.text), c.rate);
  }
}

TEST(CliOptions, ProxyMayBeWrittenAsAnHttpAddress) {
  struct Case {
    const char* given;
    const char* proxy;  // null: refused
  };
  const Case cases[] = {
      {"proxy:8080", "proxy:8080"},
      {"http://proxy:8080", "proxy:8080"},
      {"HTTP://proxy:8080/", "proxy:8080"},
      {"http://[::1]:3128", "[::1]:3128"},
      {"", ""},
      {"https://proxy:8080", nullptr},
      {"socks5://proxy:1080", nullptr},
      {"http://", nullptr},
      {"http://proxy:8080/path", nullptr},
      {"http://a b:8080", nullptr},
      {"@proxy:8080", nullptr},
      // A password belongs in the environment, not in an argument that any user can list.
      {"http://user:secret@proxy:8080", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const ParsedOptions parsed =
        parse_options({"--proxy", c.given, "x/1234567"}, course::BuildSettings{});
    ASSERT_EQ(parsed.options.has_value(), c.proxy != nullptr) << parsed.error;
    if (c.proxy != nullptr) {
      EXPECT_EQ(parsed.options->proxy, std::optional<std::string>(c.proxy));
    } else {
      EXPECT_NE(parsed.error.find("--proxy"), std::string::npos) << parsed.error;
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
  for (const char* word : {"--announcement-url",
                           "--platform-host",
                           "--format",
                           "--quality",
                           "tsv",
                           "jsonl",
                           "aria2",
                           "mp4-shd",
                           "Exit codes",
                           "  5  ",
                           "--version",
                           "  6  ",
                           "  7  ",
                           "  8  ",
                           "  9  ",
                           "  130  ",
                           "--download",
                           "--download-jobs",
                           "--download-archive",
                           "--limit-rate",
                           "--progress"}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
}

// Each quality name is tied to the platform's own word for it, so that nobody asks for mp4-hd
// expecting the best of the three.
TEST_F(CliTest, HelpSaysWhichQualityEachNameIs) {
  const CliRun r = run({"--help"});
  std::map<std::string, std::string> word_of_name;
  for (const std::string& line : lines_of(r.out)) {
    std::istringstream words(line);
    std::string name;
    std::string word;
    if (line.rfind("  ", 0) == 0 && words >> name >> word) word_of_name[name] = word;
  }
  const std::pair<const char*, const char*> cases[] = {
      {"hd", "标清"}, {"sd", "高清"}, {"shd", "超清"}};
  for (const auto& [name, word] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(word_of_name[name], word);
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
    EXPECT_EQ(cells[course::kNumberColumn], std::to_string(i));
    EXPECT_EQ(cells[course::kIdColumn],
              std::to_string(course->chapters()[0].lessons[0].id + static_cast<long>(i) - 1));
    EXPECT_EQ(cells[course::address_column(course::Quality::kFlvHd)].rfind(
                  platform_->base_url() + "/video/", 0),
              0u)
        << cells[course::address_column(course::Quality::kFlvHd)];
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
  // Blank names stay with their own lessons; the later names do not move up.
  EXPECT_NE(lines[6].find("\"number\":7,\"name\":\"\""), std::string::npos) << lines[6];
  EXPECT_NE(lines[9].find("\"number\":10,\"name\":\"最后一课\""), std::string::npos) << lines[9];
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
  // Each lesson: its address, out= and referer= (the page).
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[0].rfind(platform_->base_url() + "/video/", 0), 0u);
  EXPECT_NE(lines[0].find("mp4-shd.mp4"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "  out=3000001/01 第一课：开始学习.mp4");
  EXPECT_EQ(lines[2], "  referer=" + page(tools::kAwkwardNamesCourseId));
  EXPECT_EQ(lines[7], "  out=3000001/03 Say _hello_ to C++.mp4");
  EXPECT_EQ(lines[10], "  out=3000001/04 C__temp_new folder_.mp4");
  EXPECT_EQ(lines[19], "  out=3000001/07.mp4");
  EXPECT_EQ(lines[25], "  out=3000001/09 路径 a_b_c.mp4");
  EXPECT_EQ(lines[28], "  out=3000001/10 最后一课.mp4");

  const CliRun missing =
      run({"--format", "aria2", "--quality", "flv-hd", page(tools::kMissingFieldsCourseId)});
  ASSERT_EQ(missing.code, 0) << missing.err;
  const auto kept = lines_of(missing.out);
  ASSERT_EQ(kept.size(), 6u);  // lessons 2 and 3 have no flv-hd address
  EXPECT_NE(kept[0].find("flv-hd.flv"), std::string::npos) << kept[0];
  EXPECT_EQ(kept[1].rfind("  out=4000404/01 ", 0), 0u) << kept[1];
  EXPECT_EQ(kept[4].rfind("  out=4000404/04 ", 0), 0u) << kept[4];
  EXPECT_NE(missing.err.find("lesson 2 ("), std::string::npos) << missing.err;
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
    course::Lesson lesson;
    lesson.number = 1;
    lesson.name = c.name;
    lesson.id = "42";
    lesson.videos.mp4_shd = "http://v/\x1B[1m.mp4";
    std::ostringstream out;
    write_tsv(out, {lesson});
    const auto lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], std::string("1\t") + c.cell + "\t42\t\t\t\t\t\thttp://v/?[1m.mp4");
  }
}

// A file in the test's temporary folder, removed with the object.
class TempFile {
 public:
  explicit TempFile(std::string_view content = {}) {
    static int counter = 0;
    path_ =
        std::filesystem::temp_directory_path() /
        ("torvane-cli-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" +
         std::to_string(++counter));
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempFile() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }
  std::string content() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

const std::string kSessionCookies =
    "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tdemo_session\tpaid-6000601\n";

TEST_F(CliTest, ThePaidCourseNeedsTheSessionFromTheCookiesFile) {
  start();
  const TempFile cookies(kSessionCookies);
  const CliRun signed_in =
      run({"--cookies", cookies.path(), "--format", "aria2", page(tools::kPaidCourseId)});
  ASSERT_EQ(signed_in.code, 0) << signed_in.err;
  const auto lines = lines_of(signed_in.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind(platform_->base_url() + "/video/6000601/", 0), 0u) << lines[0];
  // The second cookie came from the platform's first answer and goes on to the download.
  EXPECT_EQ(lines[3].rfind("  header=Cookie: demo_session=paid-6000601; lesson_token=t", 0), 0u)
      << lines[3];

  // The same from standard input.
  input_.str(kSessionCookies);
  const CliRun from_input = run({"--cookies", "-", page(tools::kPaidCourseId)});
  ASSERT_EQ(from_input.code, 0) << from_input.err;
  EXPECT_NE(from_input.out.find("/video/6000601/"), std::string::npos);

  const CliRun signed_out = run({"--format", "aria2", page(tools::kPaidCourseId)});
  EXPECT_EQ(signed_out.out, "");
  EXPECT_NE(signed_out.err.find("no lesson has an address"), std::string::npos) << signed_out.err;
}

TEST_F(CliTest, APaidCourseWithoutAddressesIsAFailureNamingTheCookies) {
  start();
  const TempFile stale(
      "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tdemo_session\told\n");
  const auto course = tools::DemoCourse::find(tools::kPaidCourseId);
  ASSERT_TRUE(course);
  const std::size_t tsv_lines = static_cast<std::size_t>(course->lesson_count()) + 1;
  struct Case {
    std::vector<std::string> args;
    std::size_t out_lines;
    const char* cause;  // how the message ends
  };
  const Case cases[] = {
      {{}, tsv_lines, "(give the browser's cookies with --cookies FILE)\n"},
      {{"--format", "aria2"}, 0, "(give the browser's cookies with --cookies FILE)\n"},
      {{"--cookies", stale.path()},
       tsv_lines,
       "(the cookies from --cookies may have expired or be for another account)\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(page(tools::kPaidCourseId));
    SCOPED_TRACE(args.front());
    const CliRun r = run(args);
    EXPECT_EQ(r.code, 8);
    EXPECT_EQ(lines_of(r.out).size(), c.out_lines);
    EXPECT_EQ(r.err,
              std::string("torvane-cli: no lesson has an address: the lesson answers held none, "
                          "as for a paid course without a signed-in session ") +
                  c.cause);
  }
}

TEST_F(CliTest, AnUnusableCookiesFileIsAUsageErrorNamingTheLine) {
  start();
  const TempFile cookies("# header\n\n127.0.0.1\tFALSE\t/\tFALSE\tlater\tsid\tx\n");
  const CliRun bad = run({"--cookies", cookies.path(), page(tools::kDemoCourseId)});
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find(" line 3: the expiry"), std::string::npos) << bad.err;
  EXPECT_TRUE(bad.out.empty());
  const CliRun missing = run({"--cookies", cookies.path() + ".none", page(tools::kDemoCourseId)});
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
}

// A folder in the test's temporary folder, removed with the object and all it holds.
class TempFolder {
 public:
  TempFolder() : path_(TempFile().path() + "-folder") { std::filesystem::create_directory(path_); }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string path() const { return path_.string(); }
  std::string file(std::string_view name) const { return (path_ / name).string(); }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      found.push_back(entry.path().filename().string());
    }
    return found;
  }

 private:
  std::filesystem::path path_;
};

TEST_F(CliTest, AnUnreadableInputFileIsAUsageError) {
  start();
  const TempFolder folder;
  const std::string missing = folder.file("none.txt");
  struct Case {
    const char* option;
    std::string file;
    const char* reason;
  };
  const Case cases[] = {
      {"--cookies", folder.path(), "is a folder"},
      {"-a", folder.path(), "is a folder"},
      {"--cookies", missing, "cannot open"},
      {"-a", missing, "cannot open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.file);
    const CliRun r = run({c.option, c.file, page(tools::kDemoCourseId)});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

TEST_F(CliTest, TheOutputFileIsReplacedOnlyByACompleteRun) {
  start();
  const TempFolder folder;
  const std::string output = folder.file("lessons.tsv");
  std::ofstream(output, std::ios::binary) << "kept\n";
  const auto content = [&output] {
    std::ifstream in(output, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::vector<std::vector<std::string>> failing = {
      {"--announcement-url", "http://127.0.0.1:1/a.html", page(tools::kDemoCourseId)},
      {page(tools::kServerErrorCourseId)},
  };
  for (const auto& args : failing) {
    SCOPED_TRACE(args.front());
    std::vector<std::string> with_output = {"--output", output};
    with_output.insert(with_output.end(), args.begin(), args.end());
    const CliRun r = run(with_output);
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(content(), "kept\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"lessons.tsv"}) << "no file left behind";
  }

  const CliRun done = run({"--output", output, page(tools::kDemoCourseId)});
  ASSERT_EQ(done.code, 0) << done.err;
  EXPECT_EQ(content(), run({page(tools::kDemoCourseId)}).out);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"lessons.tsv"});

  // A file not there before is made.
  const std::string fresh = folder.file("new.tsv");
  ASSERT_EQ(run({"--output", fresh, page(tools::kDemoCourseId)}).code, 0);
  EXPECT_TRUE(std::filesystem::exists(fresh));
}

TEST_F(CliTest, ABatchGoesOnPastAFailedCourseAndEndsWithTheWorstCode) {
  start();
  input_.str("# to watch\n\n  " + page(tools::kServerErrorCourseId) + "  \r\n" +
             page(tools::kMissingFieldsCourseId) + "\n");
  const CliRun r = run({page(tools::kDemoCourseId), "no digits", "-a", "-", "--format", "jsonl"});
  EXPECT_EQ(r.code, 5) << r.err;
  const auto demo = tools::DemoCourse::find(tools::kDemoCourseId);
  ASSERT_TRUE(demo);
  // The demo course and the four lessons of the last one, in the order given.
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(demo->lesson_count()) + 4);
  EXPECT_NE(lines.back().find("\"number\":4"), std::string::npos) << lines.back();
  EXPECT_NE(r.err.find("no course ID"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("500"), std::string::npos) << r.err;
}

// A batch file is UTF-8; what Windows editors save as "Unicode" (UTF-16 with its mark) is
// converted, and text in another character set is refused before the network is asked.
TEST_F(CliTest, ABatchFileIsReadAsUtf8OrRefusedNamingTheLine) {
  start();
  const std::string address = page(tools::kDemoCourseId);
  const auto referers = [](const std::string& out) {
    std::vector<std::string> found;
    for (const std::string& line : lines_of(out)) {
      if (line.rfind("  referer=", 0) == 0) found.push_back(line.substr(10));
    }
    return found;
  };
  std::string utf16 = "\xFF\xFE";
  for (const char c : "# list\r\n" + address + "\r\n") utf16 += {c, '\0'};
  const TempFile wide(utf16);
  const CliRun converted = run({"-a", wide.path(), "--format", "aria2"});
  ASSERT_EQ(converted.code, 0) << converted.err;
  const std::vector<std::string> wide_referers = referers(converted.out);
  ASSERT_FALSE(wide_referers.empty());
  EXPECT_EQ(wide_referers.front(), address);

  input_.str("\xEF\xBB\xBF" + address + "\n");
  const CliRun marked = run({"-a", "-", "--format", "aria2"});
  ASSERT_EQ(marked.code, 0) << marked.err;
  const std::vector<std::string> marked_referers = referers(marked.out);
  ASSERT_FALSE(marked_referers.empty());
  EXPECT_EQ(marked_referers.front(), address);

  // "?来源=1" saved in GBK.
  const TempFile gbk("# list\n" + address + "?\xC0\xB4\xD4\xB4=1\n");
  const CliRun refused = run({"-a", gbk.path(), "--format", "aria2"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find(gbk.path() + " line 2: not UTF-8"), std::string::npos) << refused.err;
}

TEST_F(CliTest, OutputFileOutlineAddressAndParallelRequests) {
  start();
  const TempFile output;
  // The announcement cannot be read; the outline address given is used all the same.
  const CliRun r = run({"--announcement-url", "http://127.0.0.1:1/announcement.html",
                        "--outline-url", platform_->outline_url(), "--output", output.path(),
                        "--jobs", "8", page(tools::kAwkwardNamesCourseId)});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.out.empty());
  const CliRun one_job = run({"--jobs", "1", page(tools::kAwkwardNamesCourseId)});
  ASSERT_EQ(one_job.code, 0) << one_job.err;
  EXPECT_EQ(output.content(), one_job.out);
}

TEST_F(CliTest, ProxyComesFromTheEnvironmentUnlessGiven) {
  start();
  // Nothing listens on port 1: a request sent to that proxy fails.
  environment_["HTTP_PROXY"] = "http://127.0.0.1:1/";
  EXPECT_EQ(run({"--retries", "0", page(tools::kDemoCourseId)}).code, 5);
  EXPECT_EQ(run({"--proxy", "", page(tools::kDemoCourseId)}).code, 0);
  environment_["no_proxy"] = "localhost,127.0.0.1";
  EXPECT_EQ(run({page(tools::kDemoCourseId)}).code, 0);
  environment_.erase("no_proxy");
  environment_["http_proxy"] = "socks5://127.0.0.1:1";  // lower case first; not an HTTP proxy
  const CliRun socks = run({page(tools::kDemoCourseId)});
  EXPECT_EQ(socks.code, 0) << socks.err;
  EXPECT_NE(socks.err.find("not an HTTP proxy"), std::string::npos) << socks.err;
}

// An announcement page that announces another version: a run that reads it ends with 3.
std::string other_version_page() {
  return testing::http_response("HTTP/1.1 200 OK", "", "[软件版本]1.1[/软件版本]");
}

TEST_F(CliTest, TheAnnouncementGoesThroughTheProxy) {
  if (test::running_under_wine()) {
    GTEST_SKIP() << "Wine's WinHTTP cannot open a session with an \"http=host:port\" proxy";
  }
  // Nothing listens on port 1: only a request through the proxy can be answered.
  const std::string announcement = "http://127.0.0.1:1/announcement.html";
  struct Case {
    const char* how;
    bool option;  // else the environment names the proxy
  };
  for (const Case c : {Case{"--proxy", true}, Case{"http_proxy", false}}) {
    SCOPED_TRACE(c.how);
    const testing::ScriptedServer proxy(testing::ScriptedReply{other_version_page()});
    const std::string address = "127.0.0.1:" + std::to_string(proxy.port());
    environment_.clear();
    std::vector<std::string> args = {"--announcement-url", announcement, "x/1234567"};
    if (c.option) {
      args.insert(args.begin(), {"--proxy", address});
    } else {
      environment_["http_proxy"] = "http://" + address + "/";
    }
    const CliRun r = run(args);
    EXPECT_EQ(r.code, 3) << r.err;
    const std::vector<std::string> sent = proxy.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rfind("GET " + announcement + " HTTP/1.1\r\n", 0), 0u) << sent[0];
  }
  environment_.clear();
}

TEST_F(CliTest, TheAnnouncementKeepsTheTimeOut) {
  if (test::running_under_wine()) {
    GTEST_SKIP() << "WinHttpSetTimeouts does not bound Wine's wait for the response headers";
  }
  // The page comes after four seconds of silence: a one-second time-out gives up on it first.
  const testing::ScriptedServer server(
      testing::ScriptedReply{other_version_page(), std::chrono::milliseconds(4000)});
  const CliRun r =
      run({"--timeout", "1", "--announcement-url", server.url("/announcement.html"), "x/1234567"});
  EXPECT_EQ(r.code, 5);
  EXPECT_NE(r.err.find("could not be read (712 "), std::string::npos) << r.err;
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
  const testing::ProgramRun lessons =
      testing::run_program(TORVANE_CLI_PATH,
                           {"--platform-host", platform_->platform_host(), "--announcement-url",
                            platform_->announcement_url(), page(tools::kDemoCourseId)},
                           false);
  EXPECT_EQ(lessons.exit_code, 0);
  const auto lines = lines_of(lessons.output);
  ASSERT_GT(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("编号\t课程名", 0), 0u);
  // The same bytes on every system: a pipe gets LF line ends, never CR LF.
  EXPECT_EQ(lessons.output.find('\r'), std::string::npos);

  EXPECT_EQ(testing::run_program(TORVANE_CLI_PATH, {}, false).exit_code, 2);
}

// Arguments arrive as UTF-8 whatever the system's code page, and messages leave as UTF-8.
TEST_F(CliTest, BuiltProgramTakesChineseArguments) {
  const testing::ProgramRun unknown = testing::run_program(TORVANE_CLI_PATH, {"--课程"}, true);
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_NE(unknown.output.find("--课程"), std::string::npos) << unknown.output;
  EXPECT_EQ(unknown.output.find('\r'), std::string::npos);

  start();
  const testing::ProgramRun lessons = testing::run_program(
      TORVANE_CLI_PATH,
      {"--platform-host", platform_->platform_host(), "--announcement-url",
       platform_->announcement_url(), "课程 " + page(tools::kDemoCourseId) + "?来源=首页"},
      false);
  EXPECT_EQ(lessons.exit_code, 0);
  EXPECT_GT(lines_of(lessons.output).size(), 1u);
}
#endif

}  // namespace
}  // namespace torvane::cli
