// SPDX-License-Identifier: MIT
#include <cstdio>

#include "download/archive_file.h"
#include "download/long_path_win32.h"

#if !defined(_WIN32)
#error "archive_file_win32.cpp is for Windows; other systems build archive_file_posix.cpp"
#endif

namespace torvane::download {

FileHandle open_archive_file(std::string_view utf8_path, ArchiveFileMode mode) {
  // 'N': the handle is not inherited by programs this one starts.
  return FileHandle(
      ::_wfopen(long_path(utf8_path).c_str(), mode == ArchiveFileMode::kRead ? L"rbN" : L"abN"));
}

}  // namespace torvane::download
