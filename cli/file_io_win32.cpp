// SPDX-License-Identifier: MIT
// Paths are wide on Windows, so a name in Chinese opens under any code page.
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "cli/file_io.h"

namespace torvane::cli {

namespace {

constexpr int kPermissions = _S_IREAD | _S_IWRITE;

}  // namespace

int create_new_file(const std::filesystem::path& path) {
  return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  kPermissions);
}

// A file without a name cannot be made here; a named one is used instead.
int create_unnamed_file(const std::filesystem::path&) {
  errno = ENOSYS;
  return -1;
}

int name_file(int, const std::filesystem::path&) {
  errno = ENOSYS;
  return -1;
}

int open_for_writing(const std::filesystem::path& path) {
  return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                  kPermissions);
}

int close_file(int descriptor) { return ::_close(descriptor); }

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // The C library's rename refuses a target that exists; this one replaces it.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

}  // namespace torvane::cli
