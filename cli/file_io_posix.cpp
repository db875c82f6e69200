// SPDX-License-Identifier: MIT
#include "cli/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace torvane::cli {

int create_new_file(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
