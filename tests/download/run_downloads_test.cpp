// SPDX-License-Identifier: MIT
// The whole run against a loopback server that counts the connections open at once.
#include "download/run_downloads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "download/download_archive.h"
#include "tools/loopback_server.h"

namespace torvane::download {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each file's bytes, from its name, so a file saved under another's name shows.
std::string body_of(const std::string& path) {
  std::string body;
  while (body.size() < 48 * 1024) body += path + ';';
  return body;
}

// Serves any path, once the expected number of connections are open together (or after a
// while, so a run that never gets there fails rather than hangs), and records the most open
// at once.
class CountingServer {
 public:
  explicit CountingServer(int expected_at_once) : expected_(expected_at_once) {}

  std::string address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
  }
  int most_at_once() const {
    const std::lock_guard lock(mutex_);
    return most_;
  }
  int requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve(tools::Connection& connection) {
    {
      std::unique_lock lock(mutex_);
      most_ = std::max(most_, ++open_);
      if (open_ >= expected_) peak_seen_ = true;
      changed_.notify_all();
      changed_.wait_for(lock, 10s, [this] { return peak_seen_; });
    }
    const std::optional<std::string> request = connection.read_request();
    const std::string path =
        request ? request->substr(4, request->find(' ', 4) - 4) : std::string();
    const std::string body = body_of(path);
    connection.write(
        "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nConnection: close\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n");
    // Paced, so the files overlap and a connection one too many would be seen.
    constexpr std::size_t kPiece = 8 * 1024;
    for (std::size_t at = 0; at + 1 < body.size(); at += kPiece) {
      connection.write(body.substr(at, std::min(kPiece, body.size() - 1 - at)));
      std::this_thread::sleep_for(5ms);
    }
    // The connection stops counting before its last byte goes out: until the client has that
    // byte its transfer cannot end, so it cannot have opened its next connection yet.
    {
      const std::lock_guard lock(mutex_);
      --open_;
      if (request) ++requests_;
    }
    connection.write(body.substr(body.size() - 1));
  }

  const int expected_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int open_ = 0;
  int most_ = 0;
  int requests_ = 0;
  bool peak_seen_ = false;
  tools::LoopbackServer server_{[this](tools::Connection& connection) { serve(connection); }};
};

class QuietEvents final : public DownloadEvents {
 public:
  void task_started(std::size_t, std::uint64_t, std::uint64_t) override {}
  void task_progress(std::size_t, std::uint64_t, std::uint64_t) override {}
  void task_note(std::size_t, const std::string&) override {}
  void task_finished(std::size_t, const TaskOutcome&) override {
    const std::lock_guard lock(mutex_);
    ++finished;
  }
  std::mutex mutex_;
  int finished = 0;
};

class NoRenewal final : public AddressRenewal {
 public:
  std::optional<std::string> renew_address(const DownloadTask&) override { return std::nullopt; }
};

class RunDownloads : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("torvane-run-downloads-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::vector<DownloadTask> tasks(const CountingServer& server, int count) const {
    std::vector<DownloadTask> made;
    for (int i = 0; i < count; ++i) {
      DownloadTask task;
      task.course_id = "1234567";
      task.lesson_id = std::to_string(7000 + i);
      task.lesson_number = i + 1;
      task.address = server.address("/video/" + task.lesson_id + ".mp4");
      task.target = (folder_ / (std::to_string(i + 1) + ".mp4")).generic_string();
      made.push_back(task);
    }
    return made;
  }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  fs::path folder_;
};

TEST_F(RunDownloads, OpensNoMoreConnectionsThanJobsAndRecordsEachFile) {
  constexpr int kJobs = 3;
  CountingServer server(kJobs);
  const std::vector<DownloadTask> lessons = tasks(server, 7);
  DownloadSettings settings;
  settings.jobs = kJobs;
  settings.archive = (folder_ / "archive.txt").generic_string();
  QuietEvents events;
  NoRenewal renewal;
  const std::atomic<bool> stop{false};

  const DownloadSummary first = run_downloads(lessons, settings, events, renewal, stop);
  EXPECT_EQ(server.most_at_once(), kJobs);
  EXPECT_EQ(server.requests(), 7);
  ASSERT_EQ(first.outcomes.size(), lessons.size());
  for (std::size_t i = 0; i < lessons.size(); ++i) {
    SCOPED_TRACE("task " + std::to_string(i));
    EXPECT_EQ(first.outcomes[i].result, TaskResult::kCompleted) << first.outcomes[i].reason;
    EXPECT_EQ(read(lessons[i].target), body_of("/video/" + lessons[i].lesson_id + ".mp4"));
  }
  EXPECT_EQ(events.finished, 7);

  // The files moved away, the archive still says they are done: nothing is asked for.
  for (const DownloadTask& task : lessons) fs::remove(fs::path(task.target));
  const DownloadSummary second = run_downloads(lessons, settings, events, renewal, stop);
  EXPECT_EQ(server.requests(), 7);
  for (const TaskOutcome& outcome : second.outcomes) {
    EXPECT_EQ(outcome.result, TaskResult::kAlreadyComplete);
  }
}

TEST_F(RunDownloads, AnArchiveThatCannotBeReadFailsEveryTaskBeforeAnyRequest) {
  CountingServer server(1);
  const std::vector<DownloadTask> lessons = tasks(server, 3);
  DownloadSettings settings;
  settings.archive = folder_.generic_string();  // a folder
  QuietEvents events;
  NoRenewal renewal;
  const std::atomic<bool> stop{false};
  const DownloadSummary summary = run_downloads(lessons, settings, events, renewal, stop);
  EXPECT_NE(summary.error.find("download archive"), std::string::npos) << summary.error;
  for (const TaskOutcome& outcome : summary.outcomes) {
    EXPECT_EQ(outcome.result, TaskResult::kFailed);
    EXPECT_EQ(outcome.reason, summary.error);
  }
  EXPECT_EQ(events.finished, 3);
  EXPECT_EQ(server.requests(), 0);
}

}  // namespace
}  // namespace torvane::download
