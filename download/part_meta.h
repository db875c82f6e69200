// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "download/download_task.h"
#include "download/part_file.h"

// What is known of the file a ".part" holds, kept beside it in "<target>.part.meta" so that a
// later try, run or address can tell whether the server still has the same file: the lesson
// and quality the bytes belong to, the file's total size, and the validators of its first
// answer. A ".part" is tied to its lesson, not to an address: a renewed address of the same
// lesson continues it once the validators agree.
namespace torvane::download {

struct PartMeta {
  std::string lesson;  // see `lesson_key`
  std::optional<std::uint64_t> total;
  std::string entity_tag;     // the ETag as the server wrote it, weak or strong; empty: none
  std::string last_modified;  // the Last-Modified value as written; empty: none

  bool has_validators() const { return !entity_tag.empty() || !last_modified.empty(); }
};

// "<course id> <lesson id> <quality name>": which file of which lesson a task fetches.
std::string lesson_key(const DownloadTask& task);
std::string lesson_key(std::string_view course_id, std::string_view lesson_id,
                       std::string_view quality_name);

// The sidecar's path for a ".part" path.
std::string part_meta_path(const std::string& part_path);

// Nothing when there is no sidecar, or it cannot be read as one (it is then worth nothing).
std::optional<PartMeta> read_part_meta(const std::string& part_path);
FileStatus write_part_meta(const std::string& part_path, const PartMeta& meta);
// Removes the sidecar; one that is not there is no failure.
void remove_part_meta(const std::string& part_path);

// True when two ETag values name the same version of a file: a weak "W/" prefix and the quotes
// are not compared.
bool same_entity_tag(std::string_view a, std::string_view b);
// True for an ETag an If-Range may carry: a quoted one without the weak prefix.
bool is_strong_entity_tag(std::string_view tag);

}  // namespace torvane::download
