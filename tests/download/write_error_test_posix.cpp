// SPDX-License-Identifier: MIT
// A disk that fills up mid-file, made by a file size limit on this process: writes past it
// fail as on a full disk (with SIGXFSZ ignored, the system reports EFBIG instead of killing us).
#include <sys/resource.h>

#include <csignal>

#include "tests/download/transfer_fixture.h"

namespace torvane::download::test {
namespace {

// Lowers the process's file size limit while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit lowered = previous_;
    lowered.rlim_cur = bytes;
    applied_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool applied() const { return applied_; }

 private:
  rlimit previous_{};
  void (*previous_handler_)(int) = SIG_DFL;
  bool applied_ = false;
};

using WriteErrorTest = TransferTest;

TEST_F(WriteErrorTest, AFullDiskFailsTheFileNamingItAndKeepsThePart) {
  const std::string content = file_bytes(20, 400000);
  testing::ScriptedServer server(
      [&](const std::string& request, std::size_t) { return honest_reply(request, content); });
  ASSERT_TRUE(server.listening());

  TaskOutcome outcome;
  {
    const FileSizeLimit limit(100000);
    ASSERT_TRUE(limit.applied());
    outcome = run(task_for(server.url("/v.mp4")));
  }

  EXPECT_EQ(outcome.result, TaskResult::kFailed);
  EXPECT_NE(outcome.reason.find(path("lesson.mp4.part")), std::string::npos) << outcome.reason;
  EXPECT_NE(outcome.reason.find("File too large"), std::string::npos) << outcome.reason;
  EXPECT_EQ(server.requests().size(), 1u) << "a write error is not the network's to retry";
  EXPECT_FALSE(read("lesson.mp4"));
  const std::optional<std::string> part = read("lesson.mp4.part");
  ASSERT_TRUE(part);
  EXPECT_TRUE(*part == content.substr(0, part->size()));

  // With room again, the next run continues the .part.
  const TaskOutcome resumed = run(task_for(server.url("/v.mp4")));
  EXPECT_EQ(resumed.result, TaskResult::kCompleted) << resumed.reason;
  EXPECT_EQ(resumed.fetched, content.size() - part->size());
  EXPECT_TRUE(read("lesson.mp4") == content);
}

}  // namespace
}  // namespace torvane::download::test
