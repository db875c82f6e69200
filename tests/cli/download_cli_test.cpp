// SPDX-License-Identifier: MIT
// torvane-cli --download against the demo platform: the files, their bytes, what a rerun and the
// archive skip, expired addresses, failures and the progress the run prints.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "http/cookie_store.h"
#include "tests/support/firefox_cookie_db.h"
#include "tests/support/saved_lessons.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"
#include "tools/demo_video_bytes.h"

namespace torvane::cli {
namespace {

using tools::DemoPlatform;
using tools::DemoPlatformOptions;

// start() gives every demo video this many bytes (96 KiB = 98304) unless the options set a size.
// expect_complete_course checks each saved file against exactly this length.
constexpr std::uint64_t kVideoSize = 96 * 1024;

// Splits at each newline. A trailing newline adds no empty element, so back() is the last printed
// line, which is the summary when a run ends with one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Reads in binary mode so the bytes compare exactly. If the file cannot be opened, the stream
// fails and the result is an empty string.
std::string content_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The exit code returned by run_cli and everything written to its two streams during one call.
struct CliRun {
  int code = -1;
  std::string out;
  std::string err;
};

class CliDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name joins the test's name with the random seed, so each test gets its own folder.
    // remove_all first clears anything left by an earlier run with the same name.
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("cli-download-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Must run before download() or page(), since both dereference platform_. An unset video_size
  // becomes kVideoSize. A failed ASSERT here returns from start() only, but the test is still
  // marked failed.
  void start(DemoPlatformOptions options = {}) {
    if (!options.video_size) options.video_size = kVideoSize;
    platform_ = std::make_unique<DemoPlatform>(std::move(options));
    ASSERT_TRUE(platform_->listening()) << platform_->error();
  }

  // Downloads into the test's folder, progress as plain lines unless `args` say otherwise.
  CliRun download(std::vector<std::string> args) {
    // The fixed arguments go in front, so a test's own arguments, like "--download-jobs 3" and the
    // course page address, follow them.
    args.insert(args.begin(),
                {"--announcement-url", platform_->announcement_url(), "--platform-host",
                 platform_->platform_host(), "--download", "--output-dir", folder_.string()});
    std::ostringstream out;
    std::ostringstream err;
    CliContext context{{}, false, {}};
    // Retries wait only 1 ms, so tests that cut transfers and retry them stay quick.
    context.retry_delay = std::chrono::milliseconds(1);
    CliRun result;
    result.code = run_cli(args, out, err, context);
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  std::string page(std::string_view course_id) { return platform_->course_page_url(course_id); }

  // Every file under the folder, by its path relative to it.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
      // Files judged as download bookkeeping are left out, so only lesson files and files the test
      // wrote itself are counted. Keys use '/' separators through generic_string.
      if (!entry.is_regular_file() || testing::is_download_bookkeeping(entry.path())) continue;
      found[std::filesystem::relative(entry.path(), folder_).generic_string()] =
          content_of(entry.path());
    }
    return found;
  }

  // What the folder must hold once `course_id` is downloaded at `kind`: each lesson's file, by
  // the default name's number, with the platform's bytes. Lessons are found by the number the
  // file name starts with.
  void expect_complete_course(std::string_view course_id, std::string_view kind = "mp4-shd",
                              std::string_view archive = {}) {
    const std::optional<tools::DemoCourse> course = tools::DemoCourse::find(course_id);
    ASSERT_TRUE(course);
    // Collects lesson number to lesson id across all chapters. If two lessons shared a number, one
    // would be dropped and the size check below would fail.
    std::map<int, std::int64_t> lesson_ids;
    for (const tools::DemoChapter& chapter : course->chapters()) {
      for (const tools::DemoLesson& lesson : chapter.lessons) lesson_ids[lesson.number] = lesson.id;
    }
    std::map<std::string, std::string> found = files();
    // The archive sits in the same folder but is not a lesson, so it is removed before the count
    // is compared.
    if (!archive.empty()) found.erase(std::string(archive));
    ASSERT_EQ(found.size(), lesson_ids.size());
    for (const auto& [path, bytes] : found) {
      SCOPED_TRACE(path);
      const std::string prefix = std::string(course_id) + "/";
      // rfind with position 0 is a starts-with test: every lesson file must sit under a folder
      // named after the course id.
      ASSERT_EQ(path.rfind(prefix, 0), 0u);
      // The first three characters of the kind choose the extension: "mp4-shd" gives ".mp4", and
      // any other kind gives ".flv".
      ASSERT_TRUE(path.ends_with(kind.substr(0, 3) == "mp4" ? ".mp4" : ".flv"));
      // The two characters after the course folder are the lesson number: "<course>/03 name.mp4"
      // gives 3. std::stoi throws if they are not digits, which fails the test.
      const int number = std::stoi(path.substr(prefix.size(), 2));
      ASSERT_EQ(lesson_ids.count(number), 1u);
      // The expected bytes are regenerated from a seed built from course, lesson id and kind,
      // starting at offset 0.
      const std::uint64_t seed = tools::demo_video_seed(course_id, lesson_ids[number], kind);
      ASSERT_EQ(bytes.size(), kVideoSize);
      // Comparing with == inside EXPECT_TRUE keeps 96 KiB of bytes out of the failure message.
      EXPECT_TRUE(bytes == tools::demo_video_bytes(seed, 0, kVideoSize)) << "bytes differ";
    }
  }

  std::filesystem::path folder_;
  std::unique_ptr<DemoPlatform> platform_;
};

TEST_F(CliDownload, ACourseIsSavedByteForByteAndARerunSkipsIt) {
  start();
  // Three transfers at once over the nine-lesson demo course. Plain progress must show only
  // "started" and "done" lines, then the summary, with no carriage returns.
  const CliRun first = download({"--download-jobs", "3", page(tools::kDemoCourseId)});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.err, "");
  expect_complete_course(tools::kDemoCourseId);
  const std::vector<std::string> lines = lines_of(first.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "course 1234567: 9 files: 9 downloaded, 0 already complete, 0 failed");
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.rfind("started  ", 0) == 0 || line.rfind("done     ", 0) == 0 ||
                line == lines.back())
        << line;
  }
  EXPECT_EQ(first.out.find('\r'), std::string::npos);

  // The second run uses default jobs. It must find all nine files complete, fetch nothing, and
  // leave the bytes unchanged.
  const CliRun again = download({page(tools::kDemoCourseId)});
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(lines_of(again.out).back(),
            "course 1234567: 9 files: 0 downloaded, 9 already complete, 0 failed");
  expect_complete_course(tools::kDemoCourseId);
}

TEST_F(CliDownload, NamesFolderAndQualityAsAsked) {
  start();
  // With this template, files land directly in the folder with no course subfolder, named like
  // "<lesson id>-flv-sd.flv".
  const CliRun r = download({"-o", "{lesson_id}-{quality}.{ext}", "--quality", "flv-sd",
                             page(tools::kMissingFieldsCourseId)});
  // Lesson 2 has no flv-sd address and lesson 3 none at all: left out, each with a warning.
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("lesson 2 ("), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("lesson 3 ("), std::string::npos) << r.err;
  const std::optional<tools::DemoCourse> course =
      tools::DemoCourse::find(tools::kMissingFieldsCourseId);
  ASSERT_TRUE(course);
  const auto& lessons = course->chapters().front().lessons;
  std::map<std::string, std::string> expected;
  for (const int number : {1, 4}) {
    // Indexing by number - 1 relies on the first chapter listing lessons 1, 2, 3, 4 in order.
    const std::int64_t id = lessons[static_cast<std::size_t>(number - 1)].id;
    expected[std::to_string(id) + "-flv-sd.flv"] = tools::demo_video_bytes(
        tools::demo_video_seed(tools::kMissingFieldsCourseId, id, "flv-sd"), 0, kVideoSize);
  }
  // Map equality demands exactly lessons 1 and 4 and no other file.
  EXPECT_TRUE(files() == expected);
}

TEST_F(CliDownload, NamesTakenOnDiskAreDecidedBeforeAnyTransfer) {
  // Every lesson gets the same name, and the user's own file is already under it: each lesson
  // must land in a name of its own, whatever the number of transfers at once, and a rerun
  // must find each lesson's own file.
  start();
  const std::optional<tools::DemoCourse> course = tools::DemoCourse::find(tools::kDemoCourseId);
  ASSERT_TRUE(course);
  std::vector<std::string> lesson_bytes;
  for (const tools::DemoChapter& chapter : course->chapters()) {
    for (const tools::DemoLesson& lesson : chapter.lessons) {
      lesson_bytes.push_back(tools::demo_video_bytes(
          tools::demo_video_seed(tools::kDemoCourseId, lesson.id, "mp4-shd"), 0, kVideoSize));
    }
  }
  // Because the user's file has exactly a lesson's length, a check by size alone would take it for
  // a finished download.
  const std::string users_own(kVideoSize, 'u');  // the size of a lesson's file, not one
  // Runs once with one transfer and once with two, each in a freshly emptied folder holding only
  // the user's file.
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string("jobs ") + jobs);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "same.mp4", std::ios::binary) << users_own;

    const CliRun first =
        download({"-o", "same.{ext}", "--download-jobs", jobs, page(tools::kDemoCourseId)});

    ASSERT_EQ(first.code, 0) << first.err;
    std::map<std::string, std::string> saved = files();
    EXPECT_TRUE(saved["same.mp4"] == users_own) << "the user's file was changed";
    saved.erase("same.mp4");
    ASSERT_EQ(saved.size(), lesson_bytes.size());
    // "same.mp4" is taken, so lesson k (0-based, in chapter order) must get "same (k+2).mp4": the
    // first lesson gets "same (2).mp4" and the ninth gets "same (10).mp4".
    for (std::size_t k = 0; k < lesson_bytes.size(); ++k) {
      const std::string name = "same (" + std::to_string(k + 2) + ").mp4";
      SCOPED_TRACE(name);
      EXPECT_TRUE(saved[name] == lesson_bytes[k]) << "another lesson's bytes";
    }
    const CliRun again = download({"-o", "same.{ext}", page(tools::kDemoCourseId)});
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(lines_of(again.out).back(),
              "course 1234567: 9 files: 0 downloaded, 9 already complete, 0 failed");
    // Nine lesson files plus the user's one. Any more would mean the rerun chose fresh names
    // instead of finding the earlier ones.
    EXPECT_EQ(files().size(), lesson_bytes.size() + 1) << "a rerun made new names";
  }
}

TEST_F(CliDownload, APaidCourseNeedsTheSessionCookie) {
  start();
  const std::filesystem::path cookies = folder_ / "cookies.txt";
  // Netscape cookie format, tab-separated: domain, subdomain flag, path, secure flag, expiry (0),
  // name and value.
  std::ofstream(cookies, std::ios::binary)
      << "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tdemo_session\tpaid-6000601\n";
  const CliRun signed_out = download({page(tools::kPaidCourseId)});
  // Without --cookies the paid course ends with exit code 8, and the folder holds only the cookie
  // file.
  EXPECT_EQ(signed_out.code, 8) << signed_out.err;
  EXPECT_EQ(files().size(), 1u) << "nothing but the cookies";

  const CliRun signed_in = download({"--cookies", cookies.string(), page(tools::kPaidCourseId)});
  ASSERT_EQ(signed_in.code, 0) << signed_in.err;
  // The cookie file is removed before the check, since it would otherwise count as an extra file.
  std::filesystem::remove(cookies);
  expect_complete_course(tools::kPaidCourseId);
}

// The same session cookie read from a Firefox profile folder, as the browser keeps it; a
// stale value for it in a --cookies file wins over the browser's.
TEST_F(CliDownload, APaidCourseTakesTheSessionFromFirefox) {
  // Skips the test when sqlite_skip_reason reports a reason, since the profile's cookies are
  // written as a database.
  if (const std::string reason = test::sqlite_skip_reason(); !reason.empty()) {
    GTEST_SKIP() << reason;
  }
  start();
  // The profile and the stale file sit beside folder_, not inside it, so files() never sees them.
  const std::filesystem::path profile =
      folder_.parent_path() / (folder_.filename().string() + "-firefox");
  // One hour ahead of now, converted from seconds to milliseconds.
  const std::int64_t expiry = (http::unix_now() + 3600) * 1000;
  // The helper returns an empty string on success. Only the demo_session cookie matches the
  // platform's host.
  ASSERT_EQ(test::write_firefox_cookies(
                profile, 16,
                {{"demo_session", "paid-6000601", "127.0.0.1", "/", expiry, false, true, 1, ""},
                 {"elsewhere", "1", ".example.org", "/", expiry, false, false, 0, ""}}),
            "");
  const std::string browser = "firefox:" + profile.string();
  const std::filesystem::path stale =
      folder_.parent_path() / (folder_.filename().string() + "-stale.txt");
  std::ofstream(stale, std::ios::binary)
      << "127.0.0.1\tFALSE\t/\tFALSE\t0\tdemo_session\tsigned-out\n";

  // With both sources given, the stale file's value must win, so the run is refused with exit code
  // 8 and a message naming both options.
  const CliRun file_wins = download(
      {"--cookies", stale.string(), "--cookies-from-browser", browser, page(tools::kPaidCourseId)});
  EXPECT_EQ(file_wins.code, 8) << file_wins.err;
  EXPECT_NE(file_wins.err.find("the cookies from --cookies and --cookies-from-browser may have "
                               "expired"),
            std::string::npos)
      << file_wins.err;

  const CliRun signed_in =
      download({"--cookies-from-browser", browser, page(tools::kPaidCourseId)});
  // Cleanup comes before the ASSERT, so a failed assertion cannot leave the profile and stale file
  // behind.
  std::filesystem::remove_all(profile);
  std::filesystem::remove(stale);
  ASSERT_EQ(signed_in.code, 0) << signed_in.err;
  expect_complete_course(tools::kPaidCourseId);
}

TEST_F(CliDownload, AnUnreadableBrowserProfileIsAUsageError) {
  start();
  // Each case pairs a browser argument with text its error must contain. A missing folder and a
  // folder without cookies.sqlite are both usage errors with exit code 2.
  const struct {
    std::string browser;
    const char* error;
  } cases[] = {
      {"firefox:" + (folder_ / "no-profile").string(), "does not exist"},
      {"firefox:" + folder_.string(), "holds no cookies.sqlite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.browser);
    const CliRun r = download({"--cookies-from-browser", c.browser, page(tools::kPaidCourseId)});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("torvane-cli: --cookies-from-browser: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
}

TEST_F(CliDownload, TheArchiveSkipsLessonsWhoseFilesWereMovedAway) {
  start();
  // The archive lives inside the folder, so it is named when checking the course. It must gain one
  // line per lesson, nine in all.
  const std::string archive = (folder_ / "archive.txt").string();
  const CliRun first = download({"--download-archive", archive, page(tools::kDemoCourseId)});
  ASSERT_EQ(first.code, 0) << first.err;
  expect_complete_course(tools::kDemoCourseId, "mp4-shd", "archive.txt");
  EXPECT_EQ(lines_of(content_of(archive)).size(), 9u);

  // After the course folder is deleted, only the archive remains to mark the lessons. The rerun
  // must count all nine as complete and fetch nothing.
  std::filesystem::remove_all(folder_ / std::string(tools::kDemoCourseId));
  const CliRun again = download({"--download-archive", archive, page(tools::kDemoCourseId)});
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(lines_of(again.out).back(),
            "course 1234567: 9 files: 0 downloaded, 9 already complete, 0 failed");
  EXPECT_EQ(files().size(), 1u) << "nothing fetched again";
}

TEST_F(CliDownload, AnExpiredAddressIsAskedForAgainAndTheFileContinues) {
  // The cookie file sits beside folder_, so expect_complete_course does not count it.
  const std::filesystem::path cookies =
      folder_.parent_path() / (folder_.filename().string() + ".txt");
  std::ofstream(cookies, std::ios::binary)
      << "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tdemo_session\tpaid-6000601\n";
  // The paid course's lesson answers need the session and the cookie the outline's answer set.
  for (const std::string_view course_id : {tools::kDemoCourseId, tools::kPaidCourseId}) {
    SCOPED_TRACE(course_id);
    // The platform's clock jumps an hour once the first video request has been answered (and
    // cut half-way): the retry finds its address expired.
    auto skew = std::make_shared<std::atomic<std::int64_t>>(0);
    DemoPlatformOptions options;
    options.address_ttl_seconds = 60;
    options.clock = [skew, real = tools::system_unix_clock()] { return real() + skew->load(); };
    options.video_fault = tools::VideoFault::cut;
    // Only the first video request is cut. The retry reaches the platform after the clock has
    // jumped.
    options.video_fault_count = 1;
    options.request_log = [skew](std::string_view line) {
      // A cut request shows "[cut]" in its log line, which triggers the jump.
      if (line.find("[cut]") != std::string_view::npos) skew->store(3600);
    };
    start(std::move(options));
    // One transfer at a time keeps the cut, the expiry and the retry on a single file in a fixed
    // order.
    const CliRun r = download({"--download-jobs", "1", "--cookies", cookies.string(),
                               platform_->course_page_url(course_id)});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    // A "note" line must report that the address was asked for again.
    EXPECT_NE(r.out.find("note     "), std::string::npos) << r.out;
    expect_complete_course(course_id);
    // The course folder is emptied here because the next iteration reuses folder_ with a new
    // platform.
    std::filesystem::remove_all(folder_ / std::string(course_id));
  }
  std::filesystem::remove(cookies);
}

TEST_F(CliDownload, FailedFilesGiveNineEachNamedWithItsLessonAndReason) {
  DemoPlatformOptions options;
  // With a single retry, each lesson's transfer runs out of tries quickly. Exit code 9 marks
  // failed files.
  options.video_fault = tools::VideoFault::cut;  // every video request, every try
  start(std::move(options));
  const CliRun r =
      download({"--retries", "1", "--quality", "flv-hd", page(tools::kMissingFieldsCourseId)});
  EXPECT_EQ(r.code, 9) << r.err;
  // Lessons 1 and 4 have flv-hd addresses; both fail.
  for (const char* lesson : {"torvane-cli: lesson 1 (", "torvane-cli: lesson 4 ("}) {
    const std::size_t at = r.err.find(lesson);
    ASSERT_NE(at, std::string::npos) << r.err;
    // Takes the error text from the lesson's label up to the next newline.
    const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
    EXPECT_NE(line.find(") failed: "), std::string::npos) << line;
    // ") failed: " is ten characters long, so this requires at least one character of reason after
    // it.
    EXPECT_GT(line.size(), line.find(") failed: ") + 10) << "a reason follows: " << line;
  }
  EXPECT_EQ(lines_of(r.out).back(),
            "course 4000404: 2 files: 0 downloaded, 0 already complete, 2 failed");
  // What arrived stays in the .part files, for the next run.
  for (const auto& [path, bytes] : files()) {
    EXPECT_TRUE(path.ends_with(".part")) << path;
  }
}

TEST_F(CliDownload, JsonProgressIsOneObjectPerEvent) {
  start();
  const CliRun r = download({"--progress", "json", page(tools::kMissingFieldsCourseId)});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<nlohmann::json> events;
  for (const std::string& line : lines_of(r.out)) {
    // With exceptions turned off, a line that is not JSON parses to a discarded value instead of
    // throwing.
    nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(event.is_discarded()) << line;
    events.push_back(std::move(event));
  }
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front()["event"], "course");
  EXPECT_EQ(events.front()["course_id"], "4000404");
  ASSERT_EQ(events.front()["files"].size(), 3u);  // lesson 3 has no address
  EXPECT_EQ(events.back()["event"], "summary");
  EXPECT_EQ(events.back()["completed"], 3);
  std::map<std::string, int> counts;
  for (const nlohmann::json& event : events) ++counts[event["event"].get<std::string>()];
  EXPECT_EQ(counts["started"], 3);
  EXPECT_EQ(counts["finished"], 3);
  // Each of the three files must report progress at least once.
  EXPECT_GE(counts["progress"], 3);
}

}  // namespace
}  // namespace torvane::cli
