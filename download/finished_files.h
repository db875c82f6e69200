// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "download/name_template.h"
#include "download/part_file.h"
#include "download/unique_paths.h"

// Which lesson each file the downloader finished in a folder belongs to, kept in that folder
// as ".torvane-files": one line "<file name>\t<lesson key>\t<size>" appended per finished
// file, a later line for a name replacing an earlier one. A file under a lesson's name is
// taken for that lesson's only when this record says so; any other file there (the user's own,
// another lesson's) is never judged complete by its size, nor written over.
namespace torvane::download {

inline constexpr const char* kFinishedFilesRecord = ".torvane-files";

struct FinishedFile {
  std::string lesson;  // see `lesson_key`
  std::uint64_t size = 0;
};

// What the record of `path`'s folder says of the file at `path`; nothing when it says nothing.
std::optional<FinishedFile> finished_file(const std::string& path);

// Adds the file at `path` to its folder's record, in one whole line.
FileStatus record_finished_file(const std::string& path, const FinishedFile& file);

// True when the file `path` may be written for the lesson `lesson`: neither it nor its ".part"
// is there, or what is there is that lesson's own (a finished file the record gives to it, or a
// ".part" whose sidecar names it or that has no sidecar to name anyone).
bool path_is_free_for(const std::string& path, const std::string& lesson);

// The registry's question for files saved under `output_dir` (UTF-8; empty: the working folder):
// whether a relative path may be written for a lesson, by `path_is_free_for`.
NameIsFree name_is_free_under(std::string output_dir);

}  // namespace torvane::download
