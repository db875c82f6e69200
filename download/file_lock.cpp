// SPDX-License-Identifier: MIT
// What a file lock does the same way on every system: ownership and waiting. Taking and
// releasing the lock are the system's own, in file_lock_posix.cpp and file_lock_win32.cpp.
#include "download/file_lock.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace torvane::download {

FileLock::~FileLock() { unlock(); }

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    unlock();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

bool FileLock::is_locked() const { return handle_ != -1; }

LockAttempt FileLock::lock_within(const std::string& utf8_path,
                                  std::chrono::milliseconds patience) {
  using namespace std::chrono_literals;
  const auto until = std::chrono::steady_clock::now() + patience;
  std::chrono::milliseconds pause = 1ms;
  for (;;) {
    LockAttempt attempt = try_lock(utf8_path);
    if (attempt.state != LockState::kBusy || std::chrono::steady_clock::now() >= until) {
      return attempt;
    }
    // Holders keep the lock for a moment or for a whole download; asking often suits the first
    // and costs little in the second.
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

}  // namespace torvane::download
