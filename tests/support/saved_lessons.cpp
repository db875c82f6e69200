// SPDX-License-Identifier: MIT
#include "tests/support/saved_lessons.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace torvane::testing {

// Row 0 looks for a name starting "01 ", row 9 for "10 ", and row 99 for "100 ". The first entry
// with that prefix and the given extension wins. Directory order is unspecified, so with several
// matches the one returned is not fixed.
std::filesystem::path saved_lesson_file(const std::filesystem::path& course_folder, int row,
                                        std::string_view extension) {
  char number[16];
  std::snprintf(number, sizeof number, "%02d ", row + 1);
  // As UTF-8, so a lesson's name never has to pass through the code page.
  const std::u8string prefix(number, number + std::strlen(number));
  const std::string wanted_extension = "." + std::string(extension);
  std::error_code error;
  // The error_code overloads are used, so a missing or unreadable folder gives an empty path
  // rather than an exception.
  if (!std::filesystem::is_directory(course_folder, error)) return {};
  for (const auto& entry : std::filesystem::directory_iterator(course_folder, error)) {
    if (entry.path().filename().u8string().starts_with(prefix) &&
        entry.path().extension() == wanted_extension) {
      return entry.path();
    }
  }
  return {};
}

// The match is an exact byte comparison against the six names in the table; anything else,
// including a different spacing or encoding, gives an empty string.
std::string video_kind_of_quality(std::string_view quality_utf8) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kKinds{{
      {"flv标清", "flv-hd"},
      {"flv高清", "flv-sd"},
      {"flv超清", "flv-shd"},
      {"mp4标清", "mp4-hd"},
      {"mp4高清", "mp4-sd"},
      {"mp4超清", "mp4-shd"},
  }};
  for (const auto& [quality, kind] : kKinds) {
    if (quality == quality_utf8) return std::string(kind);
  }
  return {};
}

// This iterator takes no error_code, so a missing folder throws. The sizes follow directory order,
// which is unspecified.
std::vector<std::uintmax_t> part_file_sizes(const std::filesystem::path& folder) {
  std::vector<std::uintmax_t> sizes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().extension() == ".part") sizes.push_back(entry.file_size());
  }
  return sizes;
}

bool is_download_bookkeeping(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  // Only the file name is compared, so the same names count in any folder.
  return name == ".torvane-files" || name.ends_with(".part.meta");
}

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened leaves the stream failed, and the iterator range is empty.
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace torvane::testing
