// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// What the windows' download tests look for on disk after a run.
namespace torvane::testing {

// The file of the result list's row `row` (from 0) in a course's folder: "NN name.ext", NN the
// row's number from 01; empty when there is none.
std::filesystem::path saved_lesson_file(const std::filesystem::path& course_folder, int row,
                                        std::string_view extension);

// The demo platform's kind of video ("mp4-sd") for a quality as the windows name it
// ("mp4高清", UTF-8); empty for a name that is none.
std::string video_kind_of_quality(std::string_view quality_utf8);

// The size of every ".part" file under `folder`, its subfolders included.
std::vector<std::uintmax_t> part_file_sizes(const std::filesystem::path& folder);

// True for the files a download keeps for itself beside the videos: the folder's record of
// finished files and a ".part"'s sidecar.
bool is_download_bookkeeping(const std::filesystem::path& path);

// Every byte of a file; empty when it cannot be read.
std::string file_bytes(const std::filesystem::path& path);

}  // namespace torvane::testing
