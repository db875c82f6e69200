// SPDX-License-Identifier: MIT
#include <string>

#include "download/archive_file.h"

namespace torvane::download {

FileHandle open_archive_file(std::string_view utf8_path, ArchiveFileMode mode) {
  const std::string path(utf8_path);
  // 'e' opens the file close-on-exec, so programs this one starts do not inherit the handle; 'b'
  // makes no difference on POSIX.
  return FileHandle(std::fopen(path.c_str(), mode == ArchiveFileMode::kRead ? "rbe" : "abe"));
}

}  // namespace torvane::download
