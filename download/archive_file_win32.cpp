// SPDX-License-Identifier: MIT
#include <filesystem>
#include <string>

#include "download/archive_file.h"

namespace torvane::download {

FileHandle open_archive_file(std::string_view utf8_path, ArchiveFileMode mode) {
  const std::filesystem::path path(std::u8string(utf8_path.begin(), utf8_path.end()));
  // 'N': the handle is not inherited by programs this one starts.
  return FileHandle(::_wfopen(path.c_str(), mode == ArchiveFileMode::kRead ? L"rbN" : L"abN"));
}

}  // namespace torvane::download
