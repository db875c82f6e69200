// SPDX-License-Identifier: MIT
#include "cli/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace torvane::cli {

int create_new_file(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int create_unnamed_file(const std::filesystem::path& folder) {
#ifdef O_TMPFILE
  // The file is named later through /proc, so without /proc it could never be named.
  if (::access("/proc/self/fd", X_OK) != 0) return -1;
  return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
  (void)folder;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

int name_file(int descriptor, const std::filesystem::path& path) {
  const std::string open_file = "/proc/self/fd/" + std::to_string(descriptor);
  return ::linkat(AT_FDCWD, open_file.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
}

int open_for_writing(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int close_file(int descriptor) { return ::close(descriptor); }

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // rename replaces the target in one step: a reader sees the old file or the new one.
  if (std::rename(from.c_str(), to.c_str()) == 0) return {};
  return std::error_code(errno, std::generic_category());
}

}  // namespace torvane::cli
