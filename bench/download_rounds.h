// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

// What the windows' download benchmarks share: their options and what a round left on disk.
namespace torvane::bench {

struct DownloadRoundOptions {
  int video_mib;
  int rounds = 3;
  int jobs = 0;  // 0: the window's own setting
};

// --video-mib N, --rounds N and --jobs N, each optional, over `defaults`.
inline DownloadRoundOptions read_download_round_options(int argc, char** argv,
                                                        DownloadRoundOptions defaults) {
  DownloadRoundOptions options = defaults;
  for (int index = 1; index + 1 < argc; index += 2) {
    const std::string_view name = argv[index];
    const int value = std::atoi(argv[index + 1]);
    if (name == "--video-mib") options.video_mib = std::max(1, value);
    if (name == "--rounds") options.rounds = std::max(1, value);
    if (name == "--jobs") options.jobs = std::max(0, value);
  }
  return options;
}

// What a round left in its folder: every byte, and the videos saved (".mp4" and ".flv").
struct RoundFiles {
  std::uintmax_t bytes = 0;
  int videos = 0;
};

inline RoundFiles round_files(const std::filesystem::path& folder) {
  RoundFiles files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    files.bytes += entry.file_size();
    const auto extension = entry.path().extension();
    if (extension == ".mp4" || extension == ".flv") ++files.videos;
  }
  return files;
}

}  // namespace torvane::bench
