// SPDX-License-Identifier: MIT
#include "download/finished_files.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "download/archive_file.h"
#include "download/case_fold.h"
#include "download/download_tasks.h"
#include "download/file_suffixes.h"
#include "download/part_meta.h"

namespace torvane::download {
namespace {

// A record of tens of thousands of files is still far below this.
constexpr std::size_t kMostRecordBytes = 64 * 1024 * 1024;

struct Split {
  std::string folder;  // with its trailing separator, or empty
  std::string name;
};

Split split_path(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return {{}, path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

}  // namespace

std::optional<FinishedFile> finished_file(const std::string& path) {
  const Split parts = split_path(path);
  const std::optional<std::string> record =
      read_file_part(parts.folder + kFinishedFilesRecord, 0, kMostRecordBytes);
  if (!record) return std::nullopt;
  const std::string wanted = case_folded(parts.name);
  std::optional<FinishedFile> found;
  std::string_view rest = *record;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    // A line without its end was cut short and says nothing.
    if (end == std::string_view::npos) break;
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    const std::size_t first_tab = line.find('\t');
    const std::size_t last_tab = line.rfind('\t');
    if (first_tab == std::string_view::npos || last_tab == first_tab) continue;
    if (case_folded(line.substr(0, first_tab)) != wanted) continue;
    const std::string_view size_text = line.substr(last_tab + 1);
    FinishedFile file;
    const auto [at, error] =
        std::from_chars(size_text.data(), size_text.data() + size_text.size(), file.size);
    if (error != std::errc() || at != size_text.data() + size_text.size()) continue;
    file.lesson = std::string(line.substr(first_tab + 1, last_tab - first_tab - 1));
    found = std::move(file);
  }
  return found;
}

FileStatus record_finished_file(const std::string& path, const FinishedFile& file) {
  const Split parts = split_path(path);
  const std::string record = parts.folder + kFinishedFilesRecord;
  const std::string line =
      parts.name + '\t' + file.lesson + '\t' + std::to_string(file.size) + '\n';
  errno = 0;
  const FileHandle out = open_archive_file(record, ArchiveFileMode::kAppend);
  if (!out) return {std::strerror(errno != 0 ? errno : EIO)};
  // One write of the whole line, to a file opened for appending, so lines of two runs that
  // finish at once never mix.
  if (std::fwrite(line.data(), 1, line.size(), out.get()) != line.size() ||
      std::fflush(out.get()) != 0) {
    return {std::strerror(errno != 0 ? errno : EIO)};
  }
  return {};
}

NameIsFree name_is_free_under(std::string output_dir) {
  return
      [folder = std::move(output_dir)](const std::string& relative_path, const NameFields& lesson) {
        return path_is_free_for(path_under(folder, relative_path),
                                lesson_key(lesson.course_id, lesson.lesson_id, lesson.quality));
      };
}

bool path_is_free_for(const std::string& path, const std::string& lesson) {
  const std::string part = path + std::string(kPartSuffix);
  const bool final_there = path_exists(path);
  if (final_there) {
    if (const std::optional<FinishedFile> finished = finished_file(path)) {
      return finished->lesson == lesson;
    }
  } else if (!path_exists(part)) {
    return true;
  }
  // A ".part" names its lesson in its sidecar; a final file without a record is one renamed
  // from its ".part" by a run that ended before the record had it.
  const std::optional<PartMeta> meta = read_part_meta(part);
  if (final_there) return meta && meta->lesson == lesson;
  return !meta || meta->lesson == lesson;
}

}  // namespace torvane::download
