// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::http {

// A folder of its own per test, named in Chinese so that a path handled in a code page would
// miss it.
class VaultFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // A number from std::random_device keeps the folders of separate tests apart within the shared
    // temporary directory.
    const std::string number = std::to_string(std::random_device{}());
    // Built from a u8 literal and a std::u8string, so the path gets its name as UTF-8 whatever the
    // process code page is.
    folder_ = std::filesystem::path(::testing::TempDir()) /
              (u8"登录-" + std::u8string(number.begin(), number.end()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::filesystem::remove_all(folder_, ignored);
  }

  // Returns file names only, sorted, so a test can compare them with a fixed list whatever order
  // the directory gives.
  static std::vector<std::filesystem::path> names_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static void write_file(const std::filesystem::path& path, std::string_view content) {
    // Binary mode and truncation make the file hold exactly `content`, with no line-ending
    // translation and nothing left from before.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }

  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode returns the bytes unchanged, and a missing file yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path folder_;
};

}  // namespace torvane::http
