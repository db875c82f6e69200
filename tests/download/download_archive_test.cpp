// SPDX-License-Identifier: MIT
#include "download/download_archive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "download/download_queue.h"
#include "download/file_lock.h"
#include "tests/download/run_file_lock_probe.h"

namespace torvane::download {
namespace {

namespace fs = std::filesystem;

// The default quality is mp4-shd, so line_of gives lines such as "1001 5001 mp4-shd". The target
// is the lesson ID with ".mp4".
DownloadTask lesson(std::string course, std::string lesson_id, Quality quality = Quality::kMp4Shd) {
  DownloadTask task;
  task.course_id = std::move(course);
  task.lesson_id = std::move(lesson_id);
  task.quality = quality;
  task.target = task.lesson_id + ".mp4";
  return task;
}

// DownloadArchive::open takes a UTF-8 std::string, so the path's u8string bytes are copied
// unchanged into char.
std::string utf8_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A folder of its own per test, named in Chinese so a path the system reads in a code page
// would not find it.
class ArchiveFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random_device number keeps one test's folder apart from another's under TempDir. The
    // digits are ASCII, so the char8_t cast keeps them as they are.
    folder_ = fs::path(::testing::TempDir()) /
              fs::path(u8"下载记录-" + std::u8string(reinterpret_cast<const char8_t*>(
                                           std::to_string(std::random_device{}()).c_str())));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // Cleanup takes an error_code, so a folder that cannot be removed does not throw from
    // TearDown.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path file(std::u8string_view name) const { return folder_ / fs::path(name); }

  void write(const fs::path& path, std::string_view content) const {
    std::ofstream out(path, std::ios::binary);
    out << content;
  }
  std::string read(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  // Returns null on failure after reporting the error, so callers ASSERT on the result.
  std::unique_ptr<DownloadArchive> open(const fs::path& path) const {
    std::string error;
    std::unique_ptr<DownloadArchive> archive = DownloadArchive::open(utf8_of(path), error);
    EXPECT_TRUE(archive) << error;
    return archive;
  }

  fs::path folder_;
};

TEST_F(ArchiveFolder, ReadsTheLinesAUserOrAnEarlierRunLeft) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<DownloadTask> listed, not_listed;
  };
  // A line is course, lesson and quality, split by any run of spaces or tabs, with CRLF allowed.
  // Quality must match: "1001 5002 flv-sd" does not list 5002's mp4-shd. An unterminated last line
  // counts, but "500" does not match "5002". Lines with two or four fields are skipped.
  const Case cases[] = {
      {"lines as written",
       "1001 5001 mp4-shd\n1001 5002 flv-sd\n",
       {lesson("1001", "5001"), lesson("1001", "5002", Quality::kFlvSd)},
       {lesson("1001", "5002"), lesson("1001", "5003")}},
      {"the last line without its end",
       "1001 5001 mp4-shd\n1001 5002 mp4-shd",
       {lesson("1001", "5001"), lesson("1001", "5002")},
       {lesson("1001", "500")}},
      {"blank lines, CRLF ends, extra spaces and tabs",
       "\n\r\n  1001   5001\tmp4-shd  \r\n\n\n2002 7 mp4-hd\r\n",
       {lesson("1001", "5001"), lesson("2002", "7", Quality::kMp4Hd)},
       {}},
      {"lines of another shape are passed over",
       "1001 5001\n1001 5002 mp4-shd extra\nhello\n1001 5003 mp4-shd\n",
       {lesson("1001", "5003")},
       {lesson("1001", "5001"), lesson("1001", "5002")}},
      {"an empty file", "", {}, {lesson("1001", "5001")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = file(u8"记录.txt");
    write(path, c.content);
    const auto archive = open(path);
    ASSERT_TRUE(archive);
    for (const DownloadTask& task : c.listed) {
      EXPECT_TRUE(archive->contains(task)) << DownloadArchive::line_of(task);
    }
    for (const DownloadTask& task : c.not_listed) {
      EXPECT_FALSE(archive->contains(task)) << DownloadArchive::line_of(task);
    }
  }
}

TEST_F(ArchiveFolder, AddsEachLineOnceAndAtOnce) {
  struct Case {
    const char* name;
    bool exists;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"a missing file is made", false, "", "1001 5001 mp4-shd\n1001 5002 mp4-shd\n"},
      {"a last line without its end gets one first", true, "9 9 flv-hd",
       "9 9 flv-hd\n1001 5001 mp4-shd\n1001 5002 mp4-shd\n"},
      {"a line it has is not added again", true, "1001 5002 mp4-shd\n",
       "1001 5002 mp4-shd\n1001 5001 mp4-shd\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = file(u8"完成.txt");
    fs::remove(path);
    if (c.exists) write(path, c.before);
    const auto archive = open(path);
    ASSERT_TRUE(archive);
    // 5001 is added twice; the second add must write nothing.
    for (const char* id : {"5001", "5002", "5001"}) {
      std::string error;
      EXPECT_TRUE(archive->add(lesson("1001", id), error)) << error;
      // Read while the archive is still open: each line is out as soon as it is added.
      EXPECT_NE(read(path).find(DownloadArchive::line_of(lesson("1001", id)) + '\n'),
                std::string::npos);
    }
    // A line already in the file is not written again. An unterminated last line gets its newline
    // before the first new line is written.
    EXPECT_EQ(read(path), c.after);
    EXPECT_TRUE(archive->contains(lesson("1001", "5002")));
  }
}

TEST_F(ArchiveFolder, AFileThatCannotBeReadIsAnError) {
  // A folder where the file should be.
  const fs::path path = file(u8"一个文件夹");
  // A folder in the archive's place makes open fail, and the error names the archive and the path.
  fs::create_directories(path);
  std::string error;
  EXPECT_FALSE(DownloadArchive::open(utf8_of(path), error));
  EXPECT_NE(error.find("download archive"), std::string::npos) << error;
  EXPECT_NE(error.find(utf8_of(path)), std::string::npos) << error;
}

TEST_F(ArchiveFolder, MissingFoldersAreMade) {
  fs::path deep = folder_;
  // Each level is 37 UTF-8 bytes (3 + 3 + 1 + 30), so twelve levels give 444 bytes, plus the test
  // folder.
  for (int i = 0; i < 12; ++i) deep /= fs::path(u8"课程-" + std::u8string(30, u8'x'));
  const fs::path cases[] = {file(u8"没有/更深/记录.txt"), deep / u8"记录.txt"};
  ASSERT_GT(utf8_of(cases[1]).size(), 300u);
  for (const fs::path& path : cases) {
    SCOPED_TRACE(utf8_of(path));
    const auto archive = open(path);
    ASSERT_TRUE(archive);
    // Made at once, so a run that cannot write there learns it before downloading anything.
    EXPECT_TRUE(fs::is_regular_file(path));
    std::string error;
    EXPECT_TRUE(archive->add(lesson("1001", "5001"), error)) << error;
    EXPECT_EQ(read(path), "1001 5001 mp4-shd\n");
  }
}

// Two runs on one archive: each sees what the other finished, and a lesson both finish is
// written once.
TEST_F(ArchiveFolder, ARunSeesWhatAnotherRunAdded) {
  // This archive is open before the other process writes, so contains has to see lines added by
  // someone else.
  const fs::path path = file(u8"两个.txt");
  const auto archive = open(path);
  ASSERT_TRUE(archive);
  const fs::path ready = file(u8"就绪");
  fs::create_directories(ready);
  const testing::ProgramRun other =
      probe::run({"add", probe::to_hex(utf8_of(path)), probe::to_hex(utf8_of(ready)), "1", "7-8"});
  // The probe process adds lessons 7 and 8 of kProbeCourse, which the expected file content below
  // shows is "1001".
  ASSERT_EQ(other.exit_code, probe::kAdded) << other.output;

  const std::string course(probe::kProbeCourse);
  EXPECT_TRUE(archive->contains(lesson(course, "7")));
  EXPECT_TRUE(archive->contains(lesson(course, "8")));
  EXPECT_FALSE(archive->contains(lesson(course, "9")));
  std::string error;
  // 8 was added by the other run, so this add must not write it again; 9 is new.
  EXPECT_TRUE(archive->add(lesson(course, "8"), error)) << error;
  EXPECT_TRUE(archive->add(lesson(course, "9"), error)) << error;
  EXPECT_EQ(read(path), "1001 7 mp4-shd\n1001 8 mp4-shd\n1001 9 mp4-shd\n");
}

// Another run holds the archive's lock while it reads and adds; a line waits for it.
TEST_F(ArchiveFolder, AnAddWaitsWhileAnotherRunHoldsTheArchive) {
  const fs::path path = file(u8"等待.txt");
  const auto archive = open(path);
  ASSERT_TRUE(archive);
  // The test itself takes the file lock on the archive's path, as another run would.
  LockAttempt other_run = FileLock::try_lock(utf8_of(path));
  ASSERT_EQ(other_run.state, LockState::kLocked) << other_run.error;
  std::atomic<bool> added{false};
  std::jthread worker([&] {
    std::string error;
    EXPECT_TRUE(archive->add(lesson("1001", "5001"), error)) << error;
    added = true;
  });
  // The add is still waiting after 300 ms, and nothing has been written yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(added);
  EXPECT_EQ(read(path), "");
  // Once the lock is released, the waiting add finishes and writes its line.
  other_run.lock.unlock();
  worker.join();
  EXPECT_TRUE(added);
  EXPECT_EQ(read(path), "1001 5001 mp4-shd\n");
}

TEST_F(ArchiveFolder, ProcessesAddingAtOnceKeepEachLineOnceAndWhole) {
  const fs::path path = file(u8"同时.txt");
  // A last line without its end, left by a user's editor.
  write(path, "9 9 flv-hd");
  const fs::path ready = file(u8"就绪");
  fs::create_directories(ready);
  // Each adds 200 lessons; the middle 100 both add, first and in the same order, so that they
  // meet on the same lines.
  struct Run {
    std::vector<std::string> ranges;
    testing::ProgramRun result;
  };
  // The first run adds 100 to 199 and then 0 to 99; the second adds 100 to 199 and then 200 to
  // 299. Both start with the same 100 lines, in the same order.
  Run runs[] = {{{"100-199", "0-99"}, {}}, {{"100-199", "200-299"}, {}}};
  {
    std::vector<std::jthread> threads;
    // The jthreads join when the block ends, so both runs have finished before anything is
    // checked.
    for (Run& run : runs) {
      threads.emplace_back([&] {
        std::vector<std::string> args = {"add", probe::to_hex(utf8_of(path)),
                                         probe::to_hex(utf8_of(ready)), "2"};
        args.insert(args.end(), run.ranges.begin(), run.ranges.end());
        run.result = probe::run(args);
      });
    }
  }
  for (const Run& run : runs) {
    EXPECT_EQ(run.result.exit_code, probe::kAdded) << run.result.output;
  }

  // 301 distinct lines in all: the user's old line plus lessons 0 to 299.
  std::set<std::string> expected = {"9 9 flv-hd"};
  for (int i = 0; i < 300; ++i) {
    expected.insert(
        DownloadArchive::line_of(lesson(std::string(probe::kProbeCourse), std::to_string(i))));
  }
  const std::string content = read(path);
  ASSERT_FALSE(content.empty());
  // The file ends with a newline, and the old unterminated line got its end exactly once.
  EXPECT_EQ(content.back(), '\n');
  std::istringstream lines(content);
  std::set<std::string> seen;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(expected.contains(line)) << "not a line added: \"" << line << '"';
    EXPECT_TRUE(seen.insert(line).second) << "twice: " << line;
  }
  // Together with the checks above, no line is missing, doubled, torn or foreign.
  EXPECT_EQ(seen, expected);
}

TEST_F(ArchiveFolder, WorkersAddingAtOnceKeepEveryLineWhole) {
  const fs::path path = file(u8"并发.txt");
  const auto archive = open(path);
  ASSERT_TRUE(archive);
  // 8 threads each add 50 lines of their own, 400 in all, through one archive object.
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 50;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kLinesEach; ++i) {
          std::string error;
          EXPECT_TRUE(archive->add(lesson(std::to_string(t), std::to_string(i)), error));
          // Each line is listed at once, straight after its own add.
          EXPECT_TRUE(archive->contains(lesson(std::to_string(t), std::to_string(i))));
        }
      });
    }
  }
  std::istringstream lines(read(path));
  std::set<std::string> seen;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(seen.insert(line).second) << "twice: " << line;
  }
  std::set<std::string> expected;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kLinesEach; ++i) {
      expected.insert(DownloadArchive::line_of(lesson(std::to_string(t), std::to_string(i))));
    }
  }
  EXPECT_EQ(seen, expected);
}

// The queue with an archive: listed lessons are not asked for, finished ones are recorded.
class NullEvents final : public DownloadEvents {
 public:
  void task_started(std::size_t, std::uint64_t, std::uint64_t) override {}
  void task_progress(std::size_t, std::uint64_t, std::uint64_t) override {}
  void task_note(std::size_t task, const std::string& note) override {
    const std::lock_guard lock(mutex_);
    notes[task] = note;
  }
  void task_finished(std::size_t, const TaskOutcome&) override {}
  std::mutex mutex_;
  std::map<std::size_t, std::string> notes;
};

TEST_F(ArchiveFolder, TheQueueSkipsListedLessonsAndRecordsFinishedOnes) {
  const fs::path path = file(u8"课程.txt");
  write(path, "1001 5001 mp4-shd\n");
  // Lesson IDs map to results below; the flv-sd task is always completed.
  const std::vector<DownloadTask> tasks = {
      lesson("1001", "5000"),                   // fetched
      lesson("1001", "5001"),                   // listed: its file may be gone, still skipped
      lesson("1001", "5001", Quality::kFlvSd),  // another quality of it: fetched
      lesson("1001", "5003"),                   // found complete on disk
      lesson("1001", "5004"),                   // failed
      lesson("1001", "5005"),                   // stopped
  };
  const std::map<std::string, TaskResult> results = {{"5000", TaskResult::kCompleted},
                                                     {"5003", TaskResult::kAlreadyComplete},
                                                     {"5004", TaskResult::kFailed},
                                                     {"5005", TaskResult::kStopped}};
  std::mutex mutex;
  std::vector<std::size_t> asked;
  // results.at throws for a lesson it does not list, so an unexpected request would fail the test.
  const auto transfer = [&](const DownloadTask& task, std::size_t index) {
    {
      const std::lock_guard lock(mutex);
      asked.push_back(index);
    }
    TaskOutcome outcome;
    outcome.result =
        task.quality == Quality::kFlvSd ? TaskResult::kCompleted : results.at(task.lesson_id);
    return outcome;
  };
  {
    const auto archive = open(path);
    ASSERT_TRUE(archive);
    NullEvents events;
    DownloadQueue queue(2, events, archive.get(), transfer);
    const std::atomic<bool> stop{false};
    const DownloadSummary summary = queue.run(tasks, stop);
    EXPECT_EQ(summary.outcomes[1].result, TaskResult::kAlreadyComplete);
    // The listed lesson is skipped without calling transfer and without a note.
    EXPECT_EQ(summary.outcomes[1].reason, "listed in the download archive");
    EXPECT_TRUE(events.notes.empty());
  }
  // Sorted because the queue's workers may ask in any order; index 1 is the only one missing.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::size_t>{0, 2, 3, 4, 5}));

  const auto reread = open(path);
  ASSERT_TRUE(reread);
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    SCOPED_TRACE("task " + std::to_string(i));
    // Tasks 0 to 3 (completed, listed, the other quality, already complete) are recorded; the
    // failed and stopped tasks are not.
    EXPECT_EQ(reread->contains(tasks[i]), i < 4);
  }
}

}  // namespace
}  // namespace torvane::download
