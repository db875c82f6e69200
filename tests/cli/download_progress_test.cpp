// SPDX-License-Identifier: MIT
// The three ways a download run shows its progress, driven by made-up events and a clock the
// test moves.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "cli/download_progress.h"
#include "cli/progress_text.h"

namespace torvane::cli {
namespace {

using download::DownloadTask;
using download::TaskOutcome;
using download::TaskResult;
using namespace std::chrono_literals;

// Sizes below are given in MiB. For example, 2 * kMiB is 2097152, the offset expected in the JSON
// events.
constexpr std::uint64_t kMiB = 1024 * 1024;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lesson id is "22000000" followed by the number: task 2 gets "220000002", which the JSON test
// checks.
DownloadTask task(int number, std::string target) {
  DownloadTask t;
  t.course_id = "1234567";
  t.lesson_id = "22000000" + std::to_string(number);
  t.lesson_number = number;
  t.lesson_name = "第" + std::to_string(number) + "课";
  t.target = std::move(target);
  return t;
}

// fetched is set equal to size, so each outcome reads as if every byte arrived.
TaskOutcome outcome(TaskResult result, std::uint64_t size, std::string reason = {}) {
  TaskOutcome o;
  o.result = result;
  o.size = size;
  o.fetched = size;
  o.reason = std::move(reason);
  return o;
}

class ProgressTest : public ::testing::Test {
 protected:
  std::unique_ptr<DownloadProgress> make(ProgressStyle style) {
    // The clock returns now_, so a test controls time by moving now_. All output goes to out_.
    return make_download_progress(style, out_, tasks_, [this] { return now_; });
  }

  // The second target carries an escape sequence. Plain and terminal output must show it with '?'
  // in place of the escape byte.
  std::vector<DownloadTask> tasks_ = {task(1, "videos/1234567/01 开始.mp4"),
                                      task(2, "videos/1234567/02 \x1B[2Jtwo.mp4"),
                                      task(3, "videos/1234567/03 three.flv")};
  std::chrono::steady_clock::time_point now_{};
  std::ostringstream out_;
};

// One run's events: file 1 fetched whole, file 2 resumed and failed, file 3 already there.
void play(DownloadProgress& progress, std::chrono::steady_clock::time_point& now) {
  // Task 1 starts at offset 2 MiB, so it counts as resumed. Task 2 gets no start event, only a
  // finish as already complete.
  progress.run_started();
  progress.task_started(0, 0, 8 * kMiB);
  progress.task_started(1, 2 * kMiB, 4 * kMiB);
  now += 1s;
  progress.task_progress(0, 2 * kMiB, 8 * kMiB);
  progress.task_progress(1, 3 * kMiB, 4 * kMiB);
  progress.task_note(1, "the address had expired; asked the platform for a new one");
  now += 1s;
  progress.task_progress(0, 8 * kMiB, 8 * kMiB);
  progress.task_finished(0, outcome(TaskResult::kCompleted, 8 * kMiB));
  progress.task_finished(1, outcome(TaskResult::kFailed, 4 * kMiB, "HTTP 404 Not Found"));
  progress.task_finished(2, outcome(TaskResult::kAlreadyComplete, kMiB));
  // The summary's counts come from these outcomes, which match the ones reported per task above.
  download::DownloadSummary summary;
  summary.outcomes = {outcome(TaskResult::kCompleted, 8 * kMiB),
                      outcome(TaskResult::kFailed, 4 * kMiB, "HTTP 404 Not Found"),
                      outcome(TaskResult::kAlreadyComplete, kMiB)};
  progress.run_ended(summary);
}

TEST_F(ProgressTest, PlainWritesALinePerFileStartedOrEndedAndNoCarriageReturn) {
  const auto progress = make(ProgressStyle::kPlain);
  play(*progress, now_);
  // In plain mode, progress calls print nothing. A nonzero start offset prints "resumed ... at",
  // and each finish prints one line.
  EXPECT_EQ(lines_of(out_.str()),
            (std::vector<std::string>{
                "started  videos/1234567/01 开始.mp4 (8.0 MiB)",
                "resumed  videos/1234567/02 ?[2Jtwo.mp4 at 2.0 MiB of 4.0 MiB",
                "note     videos/1234567/02 ?[2Jtwo.mp4: the address had expired; asked the "
                "platform for a new one",
                "done     videos/1234567/01 开始.mp4 (8.0 MiB)",
                "failed   videos/1234567/02 ?[2Jtwo.mp4: HTTP 404 Not Found",
                "skipped  videos/1234567/03 three.flv: already complete",
                "course 1234567: 3 files: 1 downloaded, 1 already complete, 1 failed",
            }));
  EXPECT_EQ(out_.str().find('\r'), std::string::npos);
  // No escape byte reaches the output, including the one in task 2's name.
  EXPECT_EQ(out_.str().find('\x1B'), std::string::npos);
}

TEST_F(ProgressTest, JsonWritesAnObjectPerEvent) {
  const auto progress = make(ProgressStyle::kJson);
  play(*progress, now_);
  std::vector<nlohmann::json> events;
  for (const std::string& line : lines_of(out_.str())) {
    events.push_back(nlohmann::json::parse(line));  // throws, failing the test, on a bad line
  }
  std::vector<std::string> kinds;
  for (const nlohmann::json& event : events) kinds.push_back(event.at("event"));
  // "event" comes first, for a reader that looks at the start of a line.
  for (const std::string& line : lines_of(out_.str())) {
    // A line must begin with {"event":" exactly, so the serializer must keep the event key first.
    EXPECT_EQ(line.rfind("{\"event\":\"", 0), 0u) << line;
  }
  // One object per call: run_started gives "course", and each later call adds its own kind, eleven
  // in all.
  EXPECT_EQ(kinds, (std::vector<std::string>{"course", "started", "started", "progress", "progress",
                                             "note", "progress", "finished", "finished", "finished",
                                             "summary"}));
  const nlohmann::json& course = events.front();
  EXPECT_EQ(course["course_id"], "1234567");
  ASSERT_EQ(course["files"].size(), 3u);
  EXPECT_EQ(course["files"][0]["file"], "videos/1234567/01 开始.mp4");
  EXPECT_EQ(course["files"][0]["name"], "第1课");
  EXPECT_EQ(course["files"][0]["lesson"], 1);
  EXPECT_EQ(course["files"][1]["lesson_id"], "220000002");
  // Task 1's start keeps its offset and size in bytes: 2 MiB is 2097152 and 4 MiB is 4194304.
  EXPECT_EQ(events[2], nlohmann::json::parse(
                           R"({"event":"started","task":1,"offset":2097152,"size":4194304})"));
  EXPECT_EQ(events[3], nlohmann::json::parse(
                           R"({"event":"progress","task":0,"done":2097152,"size":8388608})"));
  EXPECT_EQ(events[8]["result"], "failed");
  EXPECT_EQ(events[8]["reason"], "HTTP 404 Not Found");
  EXPECT_EQ(events[9]["result"], "already_complete");
  EXPECT_EQ(events.back(),
            nlohmann::json::parse(R"({"event":"summary","course_id":"1234567","files":3,
              "completed":1,"already_complete":1,"failed":1,"stopped":0,"busy":0})"));
}

// Drawn lines are replaced by climbing back over them; what is left on the screen after the
// escapes have done their work is the lines that stay and the summary.
std::vector<std::string> screen_after(const std::string& drawn) {
  std::vector<std::string> screen(1);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    if (drawn.compare(i, 2, "\x1B[") == 0) {
      std::size_t end = i + 2;
      int count = 0;
      // Reads the decimal count after "ESC[", so "ESC[3A" removes three lines.
      while (end < drawn.size() && drawn[end] >= '0' && drawn[end] <= '9') {
        count = count * 10 + (drawn[end] - '0');
        ++end;
      }
      if (drawn[end] == 'A') {
        screen.resize(screen.size() - static_cast<std::size_t>(count));
      } else if (drawn[end] == 'J') {
        screen.back().clear();
      }
      i = end;
    } else if (drawn[i] == '\n') {
      screen.emplace_back();
    } else {
      screen.back() += drawn[i];
    }
  }
  if (screen.back().empty()) screen.pop_back();
  return screen;
}

TEST_F(ProgressTest, TerminalRedrawsAFileLineEachAndACourseLine) {
  const auto progress = make(ProgressStyle::kTerminal);
  progress->run_started();
  progress->task_started(0, 0, 8 * kMiB);
  progress->task_started(1, 2 * kMiB, 4 * kMiB);
  now_ += 1s;
  progress->task_progress(0, 2 * kMiB, 8 * kMiB);
  progress->task_progress(1, 3 * kMiB, 4 * kMiB);
  // refresh draws immediately, without waiting for progress events to trigger a drawing.
  progress->refresh();
  // 2 MiB in 1 s on file 1, 1 MiB in 1 s on file 2 (its first 2 MiB came in an earlier run).
  EXPECT_EQ(screen_after(out_.str()),
            (std::vector<std::string>{
                "  01 开始.mp4              25%  2.0 MiB/8.0 MiB  2.0 MiB/s  0:03 left",
                "  02 ?[2Jtwo.mp4           75%  3.0 MiB/4.0 MiB  1.0 MiB/s  0:01 left",
                "files 0/3  5.0 MiB of ~18.0 MiB  3.0 MiB/s  0:05 left",
            }));
  EXPECT_EQ(out_.str().find('\r'), std::string::npos);

  // Progress drawn at once would flicker: the next drawing waits a fifth of a second.
  const std::size_t drawn = out_.str().size();
  now_ += 100ms;
  progress->task_progress(0, 3 * kMiB, 8 * kMiB);
  // Only 100 ms have passed since the last drawing, so nothing is written.
  EXPECT_EQ(out_.str().size(), drawn);
  now_ += 100ms;
  progress->task_progress(1, 3 * kMiB, 4 * kMiB);
  // 200 ms after the last drawing, a progress event draws again.
  EXPECT_NE(out_.str().size(), drawn);

  progress->task_finished(1, outcome(TaskResult::kFailed, 4 * kMiB, "HTTP 404 Not Found"));
  // The failed file's line stays above the redrawn area, and its progress line disappears. The
  // course count treats the failed file as finished: 1/3.
  EXPECT_EQ(screen_after(out_.str()),
            (std::vector<std::string>{
                "failed   02 ?[2Jtwo.mp4: HTTP 404 Not Found",
                // 3 MiB in 1.1 s; 5 MiB left.
                "  01 开始.mp4              37%  3.0 MiB/8.0 MiB  2.7 MiB/s  0:02 left",
                // 4 MiB arrived in 1.2 s.
                "files 1/3  6.0 MiB of ~18.0 MiB  3.3 MiB/s  0:04 left",
            }));
  now_ += 1s;
  progress->task_finished(0, outcome(TaskResult::kCompleted, 8 * kMiB));
  progress->task_finished(2, outcome(TaskResult::kAlreadyComplete, kMiB));
  download::DownloadSummary summary;
  summary.outcomes = {outcome(TaskResult::kCompleted, 8 * kMiB),
                      outcome(TaskResult::kFailed, 4 * kMiB, "HTTP 404 Not Found"),
                      outcome(TaskResult::kAlreadyComplete, kMiB)};
  progress->run_ended(summary);
  // Finished lines stay in the order the tasks ended, the progress lines are gone, and the summary
  // closes the screen.
  EXPECT_EQ(screen_after(out_.str()),
            (std::vector<std::string>{
                "failed   02 ?[2Jtwo.mp4: HTTP 404 Not Found",
                "done     01 开始.mp4 (8.0 MiB)",
                "skipped  03 three.flv: already complete",
                "course 1234567: 3 files: 1 downloaded, 1 already complete, 1 failed",
            }));
}

TEST(ProgressText, SizesTimesAndColumns) {
  // Values below 1024 stay in bytes. Larger values take one decimal of the next unit: 1024*1024 -
  // 1 rounds up to "1.0 MiB", and 5 << 32 is 20 GiB.
  EXPECT_EQ(format_bytes(0), "0 B");
  EXPECT_EQ(format_bytes(1023), "1023 B");
  EXPECT_EQ(format_bytes(1024), "1.0 KiB");
  EXPECT_EQ(format_bytes(1536 * 1024), "1.5 MiB");
  EXPECT_EQ(format_bytes(1024 * 1024 - 1), "1.0 MiB");
  EXPECT_EQ(format_bytes(std::uint64_t{5} << 32), "20.0 GiB");
  // No duration prints "--:--". Hours appear only past an hour: 3723 s gives "1:02:03".
  EXPECT_EQ(format_duration(std::nullopt), "--:--");
  EXPECT_EQ(format_duration(4s), "0:04");
  EXPECT_EQ(format_duration(754s), "12:34");
  EXPECT_EQ(format_duration(3723s), "1:02:03");
  // Each of the three CJK characters counts as two columns: 2 + 6 = 8.
  EXPECT_EQ(display_width("ab第一课"), 8);
  EXPECT_EQ(fit_columns("ab", 4, true), "ab  ");
  // Width 12 must fit into 7: two characters (4 columns) plus ".." make 6, and padding adds one
  // space. Without padding, "abcdefgh" becomes "abcd..".
  EXPECT_EQ(fit_columns("第一课第二课", 7, true), "第一.. ");
  EXPECT_EQ(fit_columns("abcdefgh", 6, false), "abcd..");
}

TEST(ProgressText, SpeedComesFromTheLastSecondsOnly) {
  SpeedMeter meter;
  std::chrono::steady_clock::time_point now{};
  meter.add(now, 0);
  // A single sample gives no speed.
  EXPECT_EQ(meter.bytes_per_second(), std::nullopt);
  for (int second = 1; second <= 10; ++second) meter.add(now + std::chrono::seconds(second), 0);
  // Ten quiet seconds, then 4 MiB in one: only the last four seconds count.
  meter.add(now + 11s, 4 * kMiB);
  ASSERT_TRUE(meter.bytes_per_second());
  // Only the last four seconds are averaged, so 4 MiB over four seconds gives 1 MiB/s.
  EXPECT_NEAR(*meter.bytes_per_second(), 4.0 * kMiB / 4, 1.0);
  // Without a speed, or at zero speed, there is no estimate. 10 bytes at 3 bytes/s is 3.3 s,
  // rounded up to 4 s.
  EXPECT_EQ(time_left(10, std::nullopt), std::nullopt);
  EXPECT_EQ(time_left(10, 0.0), std::nullopt);
  EXPECT_EQ(time_left(10, 3.0), 4s);
}

}  // namespace
}  // namespace torvane::cli
