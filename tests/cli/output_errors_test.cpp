// SPDX-License-Identifier: MIT
// Output that cannot be written: a full disk is an error with a message, a reader that went away
// ends the program quietly; neither is reported as success.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/descriptor_output.h"
#include "cli/run_cli.h"
#include "tests/support/saved_lessons.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"
#include "tools/demo_video_bytes.h"
#include "tools/video_stream.h"

// Tests how write failures on the program's output are reported: a failing stream makes run_cli
// return kExitOutputFailed, with a reason when one is known and no message for a closed pipe.
// --output names a file that is replaced at the end of the run, written in place for a device and
// through a symbolic link. DescriptorOutput is checked directly against pipes and /dev/full. When
// TORVANE_CLI_PATH is defined, the built program is spawned with posix_spawn (which needs environ)
// against a demo platform to check exit codes, signals, SIGINT and resumed .part files. start_cli
// and wait_for_cli share one stderr file named from the pid, so only one child runs at a time.
extern char** environ;

namespace torvane::cli {
namespace {

// A stream buffer whose every write fails, as a full disk's would.
class FailingOutput final : public std::streambuf {
 protected:
  // The streambuf has no buffer, so every character goes to overflow, and returning eof makes each
  // write fail and sets badbit.
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(CliOutputErrors, AFailedWriteIsNeverSuccess) {
  struct Case {
    const char* what;
    int error_number;  // what the stream says; -1: it cannot say
    std::string err;
  };
  const Case cases[] = {
      {"full disk", ENOSPC, "torvane-cli: cannot write the output: No space left on device\n"},
      {"reason unknown", -1, "torvane-cli: cannot write the output\n"},
      {"closed pipe", EPIPE, ""},
  };
  // The same three outcomes are expected from the help output and the version output.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"-V"}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(args.front() + " " + c.what);
      FailingOutput failing;
      std::ostream out(&failing);
      std::ostringstream err;
      CliContext context;
      // Without output_error the context cannot name a cause, so the message has no reason; EPIPE
      // gives no message but still the failure exit code.
      if (c.error_number >= 0) context.output_error = [&c] { return c.error_number; };
      EXPECT_EQ(run_cli(args, out, err, context), kExitOutputFailed);
      EXPECT_EQ(err.str(), c.err);
    }
  }
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string content_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --output names a file that is replaced once the run is done; a device or a link is another
// matter.
class CliOutputFile : public ::testing::Test {
 protected:
  // The folder name carries the pid so processes run side by side do not share it, and it is
  // cleared first in case an earlier run left it behind.
  void SetUp() override {
    ASSERT_TRUE(platform_.listening()) << platform_.error();
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("cli-output-file-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directory(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Arguments for one listing run of the demo course, with the listing written to output.
  std::vector<std::string> course_args(const std::string& output) {
    return {"--announcement-url",
            platform_.announcement_url(),
            "--platform-host",
            platform_.platform_host(),
            "--output",
            output,
            platform_.course_page_url(tools::kDemoCourseId)};
  }

  tools::DemoPlatform platform_{{}};
  std::filesystem::path folder_;
};

TEST_F(CliOutputFile, AFullDeviceIsReportedWithItsReason) {
  if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(run_cli(course_args("/dev/full"), out, err, CliContext{}), kExitOutputFailed);
  // For --output the message names the path rather than "the output".
  EXPECT_EQ(err.str(), "torvane-cli: cannot write /dev/full: No space left on device\n");
  // Written in place: a device is never replaced by a file.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST_F(CliOutputFile, ALinkKeepsPointingAtTheFileItNames) {
  const std::filesystem::path target = folder_ / "lessons.tsv";
  const std::filesystem::path link = folder_ / "latest.tsv";
  std::ofstream(target) << "old\n";
  // The link target is relative and resolves inside the folder that holds the link.
  std::filesystem::create_symlink("lessons.tsv", link);
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(run_cli(course_args(link.string()), out, err, CliContext{}), 0) << err.str();
  // The run must write through the link, not put a regular file in its place.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // The target now starts with the listing's header row instead of "old".
  EXPECT_EQ(content_of(target).rfind("编号\t课程名", 0), 0u);
}

TEST_F(CliOutputFile, ANewFileInAFolderThatIsNotThereIsAnError) {
  const std::string output = (folder_ / "none" / "lessons.tsv").string();
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(run_cli(course_args(output), out, err, CliContext{}), kExitOutputFailed);
  // The missing folder is not created; only the start of the system reason is checked.
  EXPECT_EQ(err.str().rfind("torvane-cli: cannot write " + output + ": No such file", 0), 0u)
      << err.str();
}

TEST(DescriptorOutput, WritesThroughAndRemembersWhyAWriteFailed) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  {
    DescriptorOutput output(ends[1]);
    std::ostream out(&output);
    // std::flush pushes all 8 bytes to the descriptor.
    out << "lesson " << 1 << std::flush;
    EXPECT_TRUE(out.good());
    EXPECT_EQ(output.error_number(), 0);
  }
  ::close(ends[1]);
  char read_back[16] = {};
  // With the write end closed, read returns exactly the 8 bytes written.
  EXPECT_EQ(::read(ends[0], read_back, sizeof read_back), 8);
  EXPECT_STREQ(read_back, "lesson 1");

  ::close(ends[0]);

  // The reader has gone: with SIGPIPE ignored the write fails with EPIPE.
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  // With SIGPIPE at its default, writing to a pipe with no reader would end the test process.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  {
    DescriptorOutput output(ends[1]);
    std::ostream out(&output);
    out << "lesson" << std::flush;
    EXPECT_TRUE(out.bad());
    // The failed write's errno is kept for error_number().
    EXPECT_EQ(output.error_number(), EPIPE);
  }
  std::signal(SIGPIPE, previous);
  ::close(ends[1]);

  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  {
    DescriptorOutput output(full);
    std::ostream out(&output);
    out << "lesson";
    // Six bytes fit the buffer, so nothing reaches the device until the flush.
    EXPECT_TRUE(out.good()) << "still buffered";
    out.flush();
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(output.error_number(), ENOSPC);
  }
  ::close(full);
}

#ifdef TORVANE_CLI_PATH
// status is the raw waitpid status, or -1 when the child did not start; err is its stderr text.
struct Exit {
  int status = 0;
  std::string err;
};

// One file per test process: ctest runs the cases of this file side by side.
std::string stderr_path() {
  return ::testing::TempDir() + "cli_output_errors_stderr_" + std::to_string(::getpid()) + ".txt";
}

// Starts the built program with its stdout on `stdout_descriptor` and SIGPIPE ignored or at its
// default; its stderr goes to `stderr_path()`. -1 when it could not start.
pid_t start_cli(const std::vector<std::string>& args, int stdout_descriptor, bool ignore_sigpipe) {
  const std::string err_path = stderr_path();
  std::vector<std::string> argv_strings{TORVANE_CLI_PATH};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // posix_spawn takes non-const char*, so argv points into argv_strings, which must outlive the
  // spawn.
  for (std::string& arg : argv_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets the given descriptor as its stdout; the parent keeps its own copy and closes
  // it.
  posix_spawn_file_actions_adddup2(&actions, stdout_descriptor, STDOUT_FILENO);
  // stderr is opened in the child and truncated, so each run's text stands alone.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored in the child; one set to default is reset by the spawn.
  const auto previous = std::signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
  // POSIX_SPAWN_SETSIGDEF resets only the signals in this set, so SIGPIPE is added only when the
  // child should get the default.
  if (!ignore_sigpipe) sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  pid_t child = 0;
  // argv[0] is the full program path; posix_spawn does not search PATH.
  const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
  // The parent's own SIGPIPE setting is restored right after the spawn.
  std::signal(SIGPIPE, previous);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return spawned == 0 ? child : -1;
}

Exit wait_for_cli(pid_t child) {
  Exit result;
  if (child < 0) {
    result.status = -1;
    return result;
  }
  // Retries while a signal interrupts waitpid; any other error leaves status as it was.
  while (::waitpid(child, &result.status, 0) < 0 && errno == EINTR) {
  }
  // stderr is read and removed only after the child has ended, so the next spawn starts a new
  // file.
  result.err = content_of(stderr_path());
  std::filesystem::remove(stderr_path());
  return result;
}

// Runs the built program as `start_cli` does and waits for it.
Exit spawn_cli(const std::vector<std::string>& args, int stdout_descriptor, bool ignore_sigpipe) {
  return wait_for_cli(start_cli(args, stdout_descriptor, ignore_sigpipe));
}

TEST(BuiltCli, AnInterruptedRunLeavesTheOutputFileAsItWas) {
  // Slow answers, and a note of each request, so the program is caught in the middle.
  std::mutex mutex;
  std::condition_variable changed;
  int requests = 0;
  tools::DemoPlatformOptions options;
  // 250 ms per answer keeps the run going long enough to be interrupted between requests.
  options.latency = std::chrono::milliseconds(250);
  options.request_log = [&](std::string_view) {
    const std::lock_guard lock(mutex);
    ++requests;
    changed.notify_all();
  };
  tools::DemoPlatform platform(std::move(options));
  ASSERT_TRUE(platform.listening()) << platform.error();
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                       ("cli-interrupted-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string output = (folder / "lessons.tsv").string();
  // Known content lets the test see whether the run touched the file.
  std::ofstream(output, std::ios::binary) << "kept\n";

  const int null = ::open("/dev/null", O_WRONLY);
  const pid_t child = start_cli({"--announcement-url", platform.announcement_url(),
                                 "--platform-host", platform.platform_host(), "--output", output,
                                 platform.course_page_url(tools::kDemoCourseId)},
                                null, false);
  ::close(null);
  ASSERT_GT(child, 0);
  {
    // The announcement, the outline and a lesson request: the run is under way.
    std::unique_lock lock(mutex);
    // Waits at most 20 seconds for three requests; if they never come, SIGINT is still sent.
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return requests >= 3; });
  }
  ::kill(child, SIGINT);
  const Exit exit = wait_for_cli(child);
  // Here SIGINT ends the process by the signal itself, not with an exit code.
  ASSERT_TRUE(WIFSIGNALED(exit.status)) << exit.status << exit.err;
  EXPECT_EQ(content_of(output), "kept\n");
  // Where the file system makes files without a name, not even the new file is left behind.
  const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (unnamed >= 0) {
    ::close(unnamed);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
  }
  std::filesystem::remove_all(folder);
}

// Ctrl-C while the video server is silent, before its headers or in the middle of a body:
// the program ends within a second, not after its 30-second time-out, keeps what arrived and
// says 130.
TEST(BuiltCli, CtrlCEndsADownloadAtOnceAtEveryStage) {
  struct Case {
    const char* name;
    tools::VideoFault fault;
    bool bytes_first;  // wait for bytes in a .part before the Ctrl-C
  };
  const Case cases[] = {
      {"before the headers", tools::VideoFault::hang, false},
      {"in a stalled body", tools::VideoFault::stall, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mutex mutex;
    std::condition_variable changed;
    int videos = 0;
    tools::DemoPlatformOptions options;
    // 1 MiB per video.
    options.video_size = 1024 * 1024;
    options.video_fault = c.fault;
    options.request_log = [&](std::string_view line) {
      // Only video requests are counted, so the wait below is for downloads under way.
      if (line.find("GET /video/") == std::string_view::npos) return;
      const std::lock_guard lock(mutex);
      ++videos;
      changed.notify_all();
    };
    tools::DemoPlatform platform(std::move(options));
    ASSERT_TRUE(platform.listening()) << platform.error();
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) /
        ("cli-ctrl-c-" + std::to_string(::getpid()) + "-" + std::to_string(c.bytes_first));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const int null = ::open("/dev/null", O_WRONLY);
    const pid_t child =
        start_cli({"--announcement-url", platform.announcement_url(), "--platform-host",
                   platform.platform_host(), "--download", "--timeout", "30", "--output-dir",
                   folder.string(), platform.course_page_url(tools::kDemoCourseId)},
                  null, false);
    ::close(null);
    ASSERT_GT(child, 0);
    {
      std::unique_lock lock(mutex);
      changed.wait_for(lock, std::chrono::seconds(20), [&] { return videos >= 2; });
    }
    std::uint64_t kept = 0;
    // With bytes_first, polls up to 250 × 20 ms = 5 s until some .part file holds bytes; otherwise
    // it waits a fixed 15 × 20 ms = 300 ms.
    for (int i = 0; i < 250 && (c.bytes_first ? kept == 0 : i < 15); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      kept = 0;
      for (const std::uintmax_t size : testing::part_file_sizes(folder)) kept += size;
    }
    const auto interrupted = std::chrono::steady_clock::now();
    ::kill(child, SIGINT);
    const Exit exit = wait_for_cli(child);
    const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - interrupted);
    std::printf("Ctrl-C %s: ended after %lld ms\n", c.name,
                static_cast<long long>(latency.count()));
    ASSERT_TRUE(WIFEXITED(exit.status)) << exit.status << exit.err;
    // 130 is 128 + SIGINT's number 2, the usual exit code after an interruption.
    EXPECT_EQ(WEXITSTATUS(exit.status), 130) << exit.err;
    // Far below the time-out; the figure above is what the run measured.
    EXPECT_LT(latency, std::chrono::seconds(10)) << "Ctrl-C waited for the time-out";
    if (c.bytes_first) {
      std::uint64_t after = 0;
      for (const std::uintmax_t size : testing::part_file_sizes(folder)) after += size;
      // The bytes already in the .part files must survive the interruption.
      EXPECT_GE(after, kept) << "the .part files lost bytes";
      EXPECT_GT(after, 0u);
    }
    std::filesystem::remove_all(folder);
  }
}

// Ctrl-C in the middle of a download: the files in flight end as stopped, their .part files are
// kept, the program ends with 130, and the next run takes the files up where they stopped.
TEST(BuiltCli, AnInterruptedDownloadKeepsItsPartFilesAndARerunResumes) {
  constexpr std::uint64_t kSize = 1024 * 1024;
  std::mutex mutex;
  std::condition_variable changed;
  int videos = 0;
  tools::DemoPlatformOptions slow;
  slow.video_size = kSize;
  slow.rate = 128 * 1024;  // eight seconds a file
  slow.request_log = [&](std::string_view line) {
    if (line.find("GET /video/") == std::string_view::npos) return;
    const std::lock_guard lock(mutex);
    ++videos;
    changed.notify_all();
  };
  tools::DemoPlatform platform(std::move(slow));
  ASSERT_TRUE(platform.listening()) << platform.error();
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                       ("cli-interrupted-download-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // Lessons 1, 2 and 4 of this course have an mp4-hd address.
  const std::vector<std::string> course = {
      "--download",   "--quality",     "mp4-hd",
      "--output-dir", folder.string(), platform.course_page_url(tools::kMissingFieldsCourseId)};
  std::vector<std::string> args = {"--announcement-url", platform.announcement_url(),
                                   "--platform-host", platform.platform_host()};
  args.insert(args.end(), course.begin(), course.end());
  const int null = ::open("/dev/null", O_WRONLY);
  const pid_t child = start_cli(args, null, false);
  ::close(null);
  ASSERT_GT(child, 0);
  const auto part_bytes = [&folder] {
    std::uint64_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (entry.path().extension() == ".part") total += entry.file_size();
    }
    return total;
  };
  {
    // Two files under way (two at once by default), and some of their bytes on disk.
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return videos >= 2; });
  }
  // Up to 200 × 20 ms = 4 s for some bytes to reach disk.
  for (int i = 0; i < 200 && part_bytes() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(child, SIGINT);
  const Exit exit = wait_for_cli(child);
  ASSERT_TRUE(WIFEXITED(exit.status)) << exit.status << exit.err;
  EXPECT_EQ(WEXITSTATUS(exit.status), 130) << exit.err;
  // stderr reports the interrupted files as stopped.
  EXPECT_NE(exit.err.find("stopped"), std::string::npos) << exit.err;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Bookkeeping files are skipped; every other file must still be a .part.
    if (entry.is_regular_file() && !testing::is_download_bookkeeping(entry.path())) {
      names.push_back(entry.path().filename().string());
    }
  }
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) EXPECT_TRUE(name.ends_with(".mp4.part")) << name;
  const std::uint64_t kept = part_bytes();
  EXPECT_GT(kept, 0u);

  // The same bytes, served at full speed: the rerun resumes the .part files and completes.
  tools::DemoPlatformOptions fast;
  // Same size as the slow run, so the served bytes match what the .part files hold.
  fast.video_size = kSize;
  tools::DemoPlatform again(std::move(fast));
  ASSERT_TRUE(again.listening()) << again.error();
  std::vector<std::string> rerun = {"--announcement-url", again.announcement_url(),
                                    "--platform-host", again.platform_host()};
  // The course options without their last entry, the old page URL, which is replaced by the new
  // platform's.
  rerun.insert(rerun.end(), course.begin(), course.end() - 1);
  rerun.push_back(again.course_page_url(tools::kMissingFieldsCourseId));
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(run_cli(rerun, out, err, CliContext{}), 0) << err.str();
  // The rerun's output must mark at least one file as resumed.
  EXPECT_NE(out.str().find("resumed  "), std::string::npos) << out.str();
  const std::optional<tools::DemoCourse> demo =
      tools::DemoCourse::find(tools::kMissingFieldsCourseId);
  ASSERT_TRUE(demo);
  std::vector<std::int64_t> lesson_ids;
  for (const auto& lesson : demo->chapters().front().lessons) lesson_ids.push_back(lesson.id);
  int complete = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || testing::is_download_bookkeeping(entry.path())) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ASSERT_TRUE(name.ends_with(".mp4"));
    // File names start with the lesson index, so stoi reads it and index - 1 picks the lesson's ID
    // from the first chapter.
    const std::int64_t id = lesson_ids.at(static_cast<std::size_t>(std::stoi(name) - 1));
    // Content is compared with the bytes the demo platform derives from course, lesson and
    // quality, so a wrong resume offset would show.
    EXPECT_TRUE(content_of(entry.path()) ==
                tools::demo_video_bytes(
                    tools::demo_video_seed(tools::kMissingFieldsCourseId, id, "mp4-hd"), 0, kSize));
    ++complete;
  }
  // Lessons 1, 2 and 4 have mp4-hd, so exactly three complete files.
  EXPECT_EQ(complete, 3);
  std::filesystem::remove_all(folder);
}

TEST(BuiltCli, OutputErrorsEndTheProgramWithSevenOrTheSignal) {
  tools::DemoPlatform platform({});
  ASSERT_TRUE(platform.listening()) << platform.error();
  const std::vector<std::string> course = {"--announcement-url", platform.announcement_url(),
                                           "--platform-host", platform.platform_host(),
                                           platform.course_page_url(tools::kDemoCourseId)};
  enum class Sink { full_disk, closed_pipe, closed_pipe_sigpipe };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    Sink sink;
  };
  const Case cases[] = {
      {"version to a full disk", {"--version"}, Sink::full_disk},
      {"lessons to a full disk", course, Sink::full_disk},
      {"help to a closed pipe", {"--help"}, Sink::closed_pipe},
      {"lessons to a closed pipe", course, Sink::closed_pipe},
      {"lessons to a closed pipe, SIGPIPE at its default", course, Sink::closed_pipe_sigpipe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exit exit;
    if (c.sink == Sink::full_disk) {
      const int full = ::open("/dev/full", O_WRONLY);
      // GTEST_SKIP ends the whole test, so the cases after it do not run either.
      if (full < 0) GTEST_SKIP() << "no /dev/full";
      exit = spawn_cli(c.args, full, false);
      ::close(full);
    } else {
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      ::close(ends[0]);  // the reader is gone before anything is written
      // SIGPIPE is ignored for the closed_pipe case and left at its default for
      // closed_pipe_sigpipe.
      exit = spawn_cli(c.args, ends[1], c.sink == Sink::closed_pipe);
      ::close(ends[1]);
    }
    // With SIGPIPE at its default the first write ends the child, so it has no exit code and
    // writes no message.
    if (c.sink == Sink::closed_pipe_sigpipe) {
      ASSERT_TRUE(WIFSIGNALED(exit.status)) << exit.status;
      EXPECT_EQ(WTERMSIG(exit.status), SIGPIPE);
      EXPECT_EQ(exit.err, "");
      continue;
    }
    ASSERT_TRUE(WIFEXITED(exit.status)) << exit.status;
    // 7 is the exit code for both the full disk and the closed pipe; only the full disk gets a
    // message.
    EXPECT_EQ(WEXITSTATUS(exit.status), 7);
    EXPECT_EQ(exit.err, c.sink == Sink::full_disk
                            ? "torvane-cli: cannot write the output: No space left on device\n"
                            : "");
  }
}
#endif

}  // namespace
}  // namespace torvane::cli
