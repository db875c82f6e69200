// SPDX-License-Identifier: MIT
// 64-bit file numbers in the 32-bit build too; before any system header.
#define _FILE_OFFSET_BITS 64

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "download/file_lock.h"

#if defined(_WIN32)
#error "file_lock_posix.cpp is for POSIX systems; Windows builds file_lock_win32.cpp"
#endif

namespace torvane::download {
namespace {

// Tries made when the file is renamed or removed between opening and locking it.
constexpr int kTries = 8;

LockAttempt failed(int error) {
  return {LockState::kFailed, {}, std::error_code(error, std::generic_category()).message()};
}

}  // namespace

LockAttempt FileLock::try_lock(const std::string& utf8_path) {
  for (int attempt = 0; attempt < kTries; ++attempt) {
    // The descriptor is not handed to programs this one starts: they would hold the lock too.
    const int fd = ::open(utf8_path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return failed(errno);
    FileLock held(fd);
    // flock locks the open file, not the process: a second open in this process conflicts too.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return {LockState::kBusy, {}, {}};
      return failed(errno);
    }
    // Another run may have renamed the file away (a finished download) after this one opened
    // it; the lock must then be on what bears the name now.
    struct stat locked {};
    struct stat named {};
    if (::fstat(fd, &locked) != 0) return failed(errno);
    if (::stat(utf8_path.c_str(), &named) == 0 && named.st_dev == locked.st_dev &&
        named.st_ino == locked.st_ino) {
      return {LockState::kLocked, std::move(held), {}};
    }
  }
  return {LockState::kBusy, {}, {}};
}

void FileLock::unlock() {
  if (!is_locked()) return;
  // Closing the only descriptor of the open file releases its lock.
  ::close(static_cast<int>(std::exchange(handle_, -1)));
}

}  // namespace torvane::download
