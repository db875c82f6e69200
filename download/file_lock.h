// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// An exclusive lock on a file, so that two runs never work on one file at once: advisory
// `flock` on POSIX, a byte-range lock on Windows.
namespace torvane::download {

struct LockAttempt;

// Holds an exclusive lock on one file until it goes (or `unlock`). Locks taken through this
// class exclude each other across processes and within one process alike: a second lock on the
// same file is busy even in the thread that holds the first. The lock stops nothing else: this
// process and others may still open, read, write, cut, rename and delete the file while it is
// held. It belongs to the file, not its name, so a renamed file keeps it; a new file made under
// the old name is free.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Locks the file at `utf8_path` ('/' or the system's separator), creating it empty when it is
  // missing; its folder must exist. Busy at once when another lock holds the file.
  [[nodiscard]] static LockAttempt try_lock(const std::string& utf8_path);
  // As `try_lock`, but waits up to `patience` for a holder to let go before it reports busy.
  [[nodiscard]] static LockAttempt lock_within(const std::string& utf8_path,
                                               std::chrono::milliseconds patience);

  bool is_locked() const;
  // Lets go of the lock; nothing when none is held.
  void unlock();

 private:
  explicit FileLock(std::intptr_t handle) : handle_(handle) {}

  // A file descriptor, or a Windows handle's bits; -1 when no lock is held.
  std::intptr_t handle_ = -1;
};

enum class LockState {
  kLocked,  // `lock` holds the file
  kBusy,    // another lock holds it, in this process or another
  kFailed,  // the file could not be opened or locked; `error` says why
};

struct [[nodiscard]] LockAttempt {
  LockState state = LockState::kFailed;
  FileLock lock;
  std::string error;  // the system's reason, in UTF-8, when kFailed
};

}  // namespace torvane::download
