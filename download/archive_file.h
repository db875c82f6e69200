// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

// The download archive's file as the system opens it: by a UTF-8 path, which on Windows goes
// to the wide calls on its full, long form so a name in Chinese opens under any code page and a
// path past 260 characters opens as well.
namespace torvane::download {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

enum class ArchiveFileMode { kRead, kAppend };

// Null, with errno set, when the file cannot be opened. Both modes are binary; appending makes
// the file when it is missing.
FileHandle open_archive_file(std::string_view utf8_path, ArchiveFileMode mode);

}  // namespace torvane::download
