// SPDX-License-Identifier: MIT
// Output that cannot be written: a full disk is an error with a message, a reader that went away
// ends the program quietly; neither is reported as success.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/descriptor_output.h"
#include "cli/run_cli.h"
#include "tools/demo_courses.h"
#include "tools/demo_platform.h"

extern char** environ;

namespace torvane::cli {
namespace {

// A stream buffer whose every write fails, as a full disk's would.
class FailingOutput final : public std::streambuf {
 protected:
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
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"-V"}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(args.front() + " " + c.what);
      FailingOutput failing;
      std::ostream out(&failing);
      std::ostringstream err;
      CliContext context;
      if (c.error_number >= 0) context.output_error = [&c] { return c.error_number; };
      EXPECT_EQ(run_cli(args, out, err, context), kExitOutputFailed);
      EXPECT_EQ(err.str(), c.err);
    }
  }
}

TEST(DescriptorOutput, WritesThroughAndRemembersWhyAWriteFailed) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  {
    DescriptorOutput output(ends[1]);
    std::ostream out(&output);
    out << "lesson " << 1 << std::flush;
    EXPECT_TRUE(out.good());
    EXPECT_EQ(output.error_number(), 0);
  }
  ::close(ends[1]);
  char read_back[16] = {};
  EXPECT_EQ(::read(ends[0], read_back, sizeof read_back), 8);
  EXPECT_STREQ(read_back, "lesson 1");

  ::close(ends[0]);

  // The reader has gone: with SIGPIPE ignored the write fails with EPIPE.
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  {
    DescriptorOutput output(ends[1]);
    std::ostream out(&output);
    out << "lesson" << std::flush;
    EXPECT_TRUE(out.bad());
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
    EXPECT_TRUE(out.good()) << "still buffered";
    out.flush();
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(output.error_number(), ENOSPC);
  }
  ::close(full);
}

#ifdef TORVANE_CLI_PATH
struct Exit {
  int status = 0;
  std::string err;
};

// Runs the built program with its stdout on `stdout_descriptor` and SIGPIPE ignored or at its
// default, and waits for it.
Exit spawn_cli(const std::vector<std::string>& args, int stdout_descriptor, bool ignore_sigpipe) {
  const std::string err_path = ::testing::TempDir() + "cli_output_errors_stderr.txt";
  std::vector<std::string> argv_strings{TORVANE_CLI_PATH};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stdout_descriptor, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored in the child; one set to default is reset by the spawn.
  const auto previous = std::signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
  if (!ignore_sigpipe) sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  Exit result;
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
  std::signal(SIGPIPE, previous);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    result.status = -1;
    return result;
  }
  while (::waitpid(child, &result.status, 0) < 0 && errno == EINTR) {
  }
  std::ifstream err(err_path, std::ios::binary);
  result.err.assign(std::istreambuf_iterator<char>(err), {});
  return result;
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
      if (full < 0) GTEST_SKIP() << "no /dev/full";
      exit = spawn_cli(c.args, full, false);
      ::close(full);
    } else {
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      ::close(ends[0]);  // the reader is gone before anything is written
      exit = spawn_cli(c.args, ends[1], c.sink == Sink::closed_pipe);
      ::close(ends[1]);
    }
    if (c.sink == Sink::closed_pipe_sigpipe) {
      ASSERT_TRUE(WIFSIGNALED(exit.status)) << exit.status;
      EXPECT_EQ(WTERMSIG(exit.status), SIGPIPE);
      EXPECT_EQ(exit.err, "");
      continue;
    }
    ASSERT_TRUE(WIFEXITED(exit.status)) << exit.status;
    EXPECT_EQ(WEXITSTATUS(exit.status), 7);
    EXPECT_EQ(exit.err, c.sink == Sink::full_disk
                            ? "torvane-cli: cannot write the output: No space left on device\n"
                            : "");
  }
}
#endif

}  // namespace
}  // namespace torvane::cli
