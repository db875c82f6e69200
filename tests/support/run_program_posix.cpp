// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/run_program.h"

extern char** environ;

namespace torvane::testing {

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       bool with_stderr) {
  ProgramRun run;
  int ends[2];
  // Both pipe ends are close-on-exec, so the child keeps only the descriptors dup2'd onto stdout
  // and stderr. The read end never reaches it, so EOF can arrive.
  if (::pipe2(ends, O_CLOEXEC) != 0) return run;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  if (with_stderr) {
    // Both streams share one pipe, so their bytes arrive in the order they were written.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t child = -1;
  // posix_spawn does not search PATH, so program must be a path; environ passes on this process's
  // environment.
  const int spawned =
      ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  // The parent closed its write end just above, so read returns 0 once the child and anything it
  // started have closed theirs.
  if (spawned == 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
      // A read interrupted by a signal is retried; any other error ends the output like EOF.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      run.output.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal leaves exit_code at -1.
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  }
  ::close(ends[0]);
  return run;
}

}  // namespace torvane::testing
