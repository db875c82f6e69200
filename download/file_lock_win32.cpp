// SPDX-License-Identifier: MIT
#include <windows.h>

#include <utility>

#include "download/file_lock.h"
#include "download/long_path_win32.h"
#include "download/system_message_win32.h"

#if !defined(_WIN32)
#error "file_lock_win32.cpp is for Windows; other systems build file_lock_posix.cpp"
#endif

namespace torvane::download {
namespace {

// Windows' byte-range locks are mandatory: a locked range refuses others' reads and writes. The
// one byte locked lies far past the end of any real file, where nobody reads or writes, and a
// lock past the end does not stop the file growing or shrinking below it.
constexpr DWORD kLockedByteHigh = 0x40000000;  // byte 2^62

// Tries made when the file is renamed or removed between opening and locking it.
constexpr int kTries = 8;

HANDLE as_handle(std::intptr_t bits) { return reinterpret_cast<HANDLE>(bits); }

LockAttempt failed(DWORD error) { return {LockState::kFailed, {}, system_message(error)}; }

OVERLAPPED locked_byte() {
  OVERLAPPED where{};
  where.OffsetHigh = kLockedByteHigh;
  return where;
}

// True when `path` names the file open as `file`.
bool names_file(const std::wstring& path, HANDLE file) {
  BY_HANDLE_FILE_INFORMATION locked{};
  if (!GetFileInformationByHandle(file, &locked)) return false;
  const HANDLE named =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool read = GetFileInformationByHandle(named, &info) != FALSE;
  CloseHandle(named);
  return read && info.dwVolumeSerialNumber == locked.dwVolumeSerialNumber &&
         info.nFileIndexHigh == locked.nFileIndexHigh && info.nFileIndexLow == locked.nFileIndexLow;
}

}  // namespace

LockAttempt FileLock::try_lock(const std::string& utf8_path) {
  const std::wstring path = long_path(utf8_path);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    // Read access and every sharing mode: the handle only carries the lock, and must not stop
    // a part file's own write handle, a rename or a removal while it is open. It is not
    // inherited by programs this one starts.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // Another program has the file open and shares it with nobody.
      if (error == ERROR_SHARING_VIOLATION) return {LockState::kBusy, {}, {}};
      return failed(error);
    }
    FileLock held(reinterpret_cast<std::intptr_t>(file));
    OVERLAPPED where = locked_byte();
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
      const DWORD error = GetLastError();
      if (error == ERROR_LOCK_VIOLATION) return {LockState::kBusy, {}, {}};
      return failed(error);
    }
    // Another run may have renamed the file away (a finished download) after this one opened
    // it; the lock must then be on what bears the name now.
    if (names_file(path, file)) return {LockState::kLocked, std::move(held), {}};
  }
  return {LockState::kBusy, {}, {}};
}

void FileLock::unlock() {
  if (!is_locked()) return;
  const HANDLE file = as_handle(std::exchange(handle_, -1));
  // Closing would release the lock too, but only when the system gets to it; unlocking first
  // frees the file at once.
  OVERLAPPED where = locked_byte();
  UnlockFileEx(file, 0, 1, 0, &where);
  CloseHandle(file);
}

}  // namespace torvane::download
