// SPDX-License-Identifier: MIT
#include "download/file_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "download/part_file.h"
#include "tests/download/run_file_lock_probe.h"

namespace torvane::download {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string utf8_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A folder of its own per test, named in Chinese so a path the system reads in a code page
// would not find it.
class LockFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              fs::path(u8"文件锁-" + std::u8string(reinterpret_cast<const char8_t*>(
                                         std::to_string(std::random_device{}()).c_str())));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string path(std::u8string_view name) const { return utf8_of(folder_ / fs::path(name)); }

  static std::string read(const std::string& utf8_path) {
    std::ifstream in(fs::path(std::u8string(utf8_path.begin(), utf8_path.end())), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  fs::path folder_;
};

TEST_F(LockFolder, ASecondLockIsBusyUntilTheFirstGoes) {
  const std::string file = path(u8"课程.mp4.part");
  LockAttempt first = FileLock::try_lock(file);
  ASSERT_EQ(first.state, LockState::kLocked) << first.error;
  EXPECT_TRUE(first.lock.is_locked());
  // Made when missing, and left empty.
  EXPECT_EQ(regular_file_size(file), 0u);

  const LockAttempt again = FileLock::try_lock(file);
  EXPECT_EQ(again.state, LockState::kBusy);
  EXPECT_FALSE(again.lock.is_locked());
  EXPECT_TRUE(again.error.empty()) << again.error;
  EXPECT_EQ(probe::try_lock_elsewhere(file), probe::kBusy);

  // Moving the lock keeps it.
  FileLock moved = std::move(first.lock);
  EXPECT_FALSE(first.lock.is_locked());
  EXPECT_EQ(FileLock::try_lock(file).state, LockState::kBusy);

  moved.unlock();
  EXPECT_FALSE(moved.is_locked());
  EXPECT_EQ(probe::try_lock_elsewhere(file), probe::kLocked);
  {
    const LockAttempt here = FileLock::try_lock(file);
    EXPECT_EQ(here.state, LockState::kLocked) << here.error;
  }
  // Released when the holder went.
  EXPECT_EQ(FileLock::try_lock(file).state, LockState::kLocked);
}

TEST_F(LockFolder, LockWithinWaitsForTheHolder) {
  const std::string file = path(u8"等待.part");
  LockAttempt held = FileLock::try_lock(file);
  ASSERT_EQ(held.state, LockState::kLocked) << held.error;
  EXPECT_EQ(FileLock::lock_within(file, 50ms).state, LockState::kBusy);

  std::jthread holder([&] {
    std::this_thread::sleep_for(100ms);
    held.lock.unlock();
  });
  const LockAttempt waited = FileLock::lock_within(file, 30s);
  EXPECT_EQ(waited.state, LockState::kLocked) << waited.error;
}

TEST_F(LockFolder, WhatCannotBeLockedIsAnErrorWithTheReason) {
  fs::create_directories(folder_ / u8"文件夹");
  const std::u8string_view cases[] = {u8"没有的文件夹/课程.part", u8"文件夹"};
  for (const std::u8string_view name : cases) {
    SCOPED_TRACE(utf8_of(fs::path(name)));
    const LockAttempt attempt = FileLock::try_lock(path(name));
    EXPECT_EQ(attempt.state, LockState::kFailed);
    EXPECT_FALSE(attempt.lock.is_locked());
    EXPECT_FALSE(attempt.error.empty());
  }
}

// The lock is held on the ".part" for the whole transfer: the transfer's own writes, a resume
// that cuts the file, a restart and the final rename must all go through it, whichever handle
// was opened first. Wine checks sharing modes as Windows does, but not byte-range locks on
// reads and writes, so there the writes prove nothing about where the locked byte lies.
TEST_F(LockFolder, TheLockLetsThePartFileBeWrittenCutAndRenamed) {
  for (const bool lock_first : {true, false}) {
    SCOPED_TRACE(lock_first ? "lock, then the part file" : "the part file, then the lock");
    const std::string part = path(u8"第一课.mp4.part");
    const std::string target = path(u8"第一课.mp4");
    (void)remove_file(target);

    LockAttempt held;
    PartFile file;
    if (lock_first) held = FileLock::try_lock(part);
    ASSERT_TRUE(file.open(part, 0).ok());
    if (!lock_first) held = FileLock::try_lock(part);
    ASSERT_EQ(held.state, LockState::kLocked) << held.error;

    EXPECT_TRUE(file.write(bytes_of("abcdef")).ok());
    // Another run opens the file beside the write handle and finds it locked.
    EXPECT_EQ(probe::try_lock_elsewhere(part), probe::kBusy);
    EXPECT_TRUE(file.close().ok());
    // A resume from fewer bytes than are on disk.
    ASSERT_TRUE(file.open(part, 3).ok());
    EXPECT_TRUE(file.write(bytes_of("DEFGH")).ok());
    EXPECT_TRUE(file.close().ok());
    EXPECT_EQ(read(part), "abcDEFGH");
    // A restart from nothing.
    ASSERT_TRUE(file.open(part, 0).ok());
    EXPECT_TRUE(file.write(bytes_of("whole")).ok());
    EXPECT_TRUE(file.close().ok());
    EXPECT_EQ(read(part), "whole");

    const FileStatus renamed = rename_file(part, target);
    ASSERT_TRUE(renamed.ok()) << renamed.error;
    EXPECT_EQ(read(target), "whole");
    EXPECT_FALSE(path_exists(part));
    // The lock went with the file; a new file under the old name is free.
    EXPECT_EQ(FileLock::try_lock(target).state, LockState::kBusy);
    EXPECT_EQ(FileLock::try_lock(part).state, LockState::kLocked);
    held.lock.unlock();
    EXPECT_EQ(FileLock::try_lock(target).state, LockState::kLocked);
    EXPECT_TRUE(remove_file(part).ok());
  }
}

}  // namespace
}  // namespace torvane::download
