// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "download/download_events.h"
#include "download/rate_limiter.h"
#include "download/run_downloads.h"
#include "download/transfer_file.h"
#include "http/win_http_api.h"
#include "tests/support/scripted_server.h"

namespace torvane::download::test {

// What a transfer reported, for the checks; the hooks let a test act when a note or progress comes.
class RecordedEvents : public DownloadEvents {
 public:
  void task_started(std::size_t task, std::uint64_t offset, std::uint64_t size) override;
  void task_progress(std::size_t task, std::uint64_t done, std::uint64_t size) override;
  void task_note(std::size_t task, const std::string& note) override;
  void task_finished(std::size_t task, const TaskOutcome& outcome) override;

  // The notes so far, one a line, for a failure's message.
  std::string joined_notes() const;

  std::function<void(const std::string& note)> on_note;
  std::function<void()> on_progress;
  int started = 0;
  std::uint64_t started_offset = 0;
  std::uint64_t started_size = 0;
  int finished = 0;
  std::vector<std::string> notes;
};

// Gives the addresses in `answers` in turn, nothing once they run out.
class ListedRenewal : public AddressRenewal {
 public:
  std::optional<std::string> renew_address(const DownloadTask& task) override;

  std::function<std::optional<std::string>()> answer;
  std::vector<std::string> answers;
  int asked = 0;
};

// `size` bytes that differ from one offset to the next, the same for the same `seed`.
std::string file_bytes(std::uint64_t seed, std::size_t size);

// The Last-Modified date every reply of the fixture's servers carries, so a ".part" the tests
// write with it beside is taken for the served file's.
inline constexpr const char* kServedDate = "Sat, 12 Dec 2026 10:00:00 GMT";
inline const std::string kServedDateLine = std::string("Last-Modified: ") + kServedDate + "\r\n";

// The reply of a server that serves `content` honestly: 200 for the whole file, 206
// with the range asked for, 416 past its end.
testing::ScriptedReply honest_reply(const std::string& request, const std::string& content);
// The "N" of a request's "Range: bytes=N-"; nothing without one.
std::optional<std::uint64_t> range_start(const std::string& request);

class TransferTest : public ::testing::Test {
 protected:
  TransferTest();
  ~TransferTest() override;

  // A task that saves `name` (relative to the test's folder) from `url`.
  DownloadTask task_for(const std::string& url, const std::string& name = "lesson.mp4") const;
  TaskOutcome run(const DownloadTask& task);

  std::string path(const std::string& name) const;
  // The whole file at `name`; nothing when there is none.
  std::optional<std::string> read(const std::string& name) const;
  void write(const std::string& name, const std::string& bytes) const;
  // A ".part" of `task_for`'s lesson at `name`.part, with the sidecar a transfer would have kept
  // from the fixture's servers (their Last-Modified date, the total when given).
  void write_part(const std::string& name, const std::string& bytes,
                  std::optional<std::uint64_t> total = std::nullopt) const;

  std::unique_ptr<http::WinHttpApi> api_;
  DownloadSettings settings_;
  RecordedEvents events_;
  ListedRenewal renewal_;
  RateLimiter limiter_{0};
  std::atomic<bool> stop_{false};
  std::filesystem::path folder_;
};

}  // namespace torvane::download::test
