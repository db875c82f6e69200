// SPDX-License-Identifier: MIT
// 64-bit offsets in the 32-bit build too; before any system header.
#define _FILE_OFFSET_BITS 64

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "download/part_file.h"

#if defined(_WIN32)
#error "part_file_posix.cpp is for POSIX systems; Windows builds part_file_win32.cpp"
#endif

// Fails the build when _FILE_OFFSET_BITS did not take effect, instead of cutting sizes past 2 GiB.
static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit");

namespace torvane::download {
namespace {

// Turns an errno value into the system's message as the FileStatus error.
FileStatus from_errno(int error) {
  return {std::error_code(error, std::generic_category()).message()};
}

}  // namespace

std::optional<std::uint64_t> regular_file_size(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file reports the target's size. A folder,
  // a device or a missing path gives nothing.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool path_exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

FileStatus create_parent_folders(const std::string& path) {
  // Each folder from the top down; those already there are left as they are.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    // A doubled slash, as in "a//b", yields "a/", the folder just made, so it is skipped.
    if (folder.empty() || folder.back() == '/') continue;
    // EEXIST counts as done, whether the folder was there before or appeared meanwhile. The 0777
    // mode is narrowed by the process umask.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return from_errno(errno);
  }
  return {};
}

FileStatus rename_file(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return from_errno(errno);
  return {};
}

FileStatus remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return from_errno(errno);
  return {};
}

std::optional<std::string> read_file_part(const std::string& path, std::uint64_t offset,
                                          std::size_t length) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Room for what the file holds past `offset`, not for all that may be asked.
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // A 100-byte file read from offset 90 with length 50 allocates 10 bytes. An offset at or past
  // the end gives 0 bytes and an empty result.
  length =
      static_cast<std::size_t>(std::min<std::uint64_t>(length, size > offset ? size - offset : 0));
  std::string bytes(length, '\0');
  std::size_t got = 0;
  bool failed = false;
  // An interrupted pread is retried. A return of 0, an early end such as a file that shrank, keeps
  // what was read. An error discards it all.
  while (got < length) {
    const ssize_t read =
        ::pread(fd, bytes.data() + got, length - got, static_cast<off_t>(offset + got));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) {
      failed = read < 0;
      break;
    }
    got += static_cast<std::size_t>(read);
  }
  ::close(fd);
  if (failed) return std::nullopt;
  bytes.resize(got);
  return bytes;
}

FileStatus PartFile::open(const std::string& path, std::uint64_t size) {
  if (FileStatus closed = close(); !closed.ok()) return closed;
  // There is no O_TRUNC: an existing part file keeps its bytes, and ftruncate then sets its size,
  // so a transfer can go on from there.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return from_errno(errno);
  handle_ = fd;
  const auto offset = static_cast<off_t>(size);
  // The errno is saved before close, which could change it. A failure leaves the file closed.
  if (::ftruncate(fd, offset) != 0 || ::lseek(fd, offset, SEEK_SET) != offset) {
    const int error = errno;
    (void)close();
    return from_errno(error);
  }
  return {};
}

FileStatus PartFile::write(std::span<const std::uint8_t> bytes) {
  if (!is_open()) return from_errno(EBADF);
  const int fd = static_cast<int>(handle_);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return from_errno(errno);
    }
    // A write that takes nothing and reports no error would loop for ever.
    if (written == 0) return from_errno(ENOSPC);
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

FileStatus PartFile::close() {
  if (!is_open()) return {};
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  // With handle_ already set to -1, a close that reports EINTR is not retried and not reported as
  // a failure.
  if (::close(fd) != 0 && errno != EINTR) return from_errno(errno);
  return {};
}

}  // namespace torvane::download
