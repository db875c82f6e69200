// SPDX-License-Identifier: MIT
#include "tests/support/saved_lessons.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

namespace torvane::testing {

std::filesystem::path saved_lesson_file(const std::filesystem::path& course_folder, int row,
                                        std::string_view extension) {
  char number[16];
  std::snprintf(number, sizeof number, "%02d ", row + 1);
  const std::string prefix = number;
  const std::string wanted_extension = "." + std::string(extension);
  std::error_code error;
  if (!std::filesystem::is_directory(course_folder, error)) return {};
  for (const auto& entry : std::filesystem::directory_iterator(course_folder, error)) {
    // As UTF-8, so a lesson's name never has to pass through the code page.
    const std::u8string name = entry.path().filename().u8string();
    const std::u8string name_extension = entry.path().extension().u8string();
    if (name.size() >= prefix.size() &&
        std::equal(prefix.begin(), prefix.end(), name.begin(),
                   [](char a, char8_t b) { return static_cast<char8_t>(a) == b; }) &&
        std::string(name_extension.begin(), name_extension.end()) == wanted_extension) {
      return entry.path();
    }
  }
  return {};
}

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

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace torvane::testing
