// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "download/archive_file.h"
#include "download/download_task.h"

namespace torvane::download {

// The list of files a user has downloaded, kept in a text file across runs: one line per
// finished (course, lesson, quality), "<course id> <lesson id> <quality name>". A lesson on
// the list is not fetched again, even when its file has since been moved away. Lines that are
// blank or have another shape are passed over; "\r\n" endings are read as well. Thread-safe:
// workers add lines while others look lines up.
class DownloadArchive {
 public:
  // Reads the archive at `path` (UTF-8) and keeps it open for adding lines; a missing file is
  // an empty archive, made with its first line. Null, with `error` saying why, when the file
  // cannot be read or cannot be written to.
  [[nodiscard]] static std::unique_ptr<DownloadArchive> open(std::string_view path,
                                                             std::string& error);

  // The task's line without its line end.
  static std::string line_of(const DownloadTask& task);

  bool contains(const DownloadTask& task) const;

  // Adds the task's line, unless the archive has it already, and hands it to the system at
  // once, so a run that ends abruptly keeps what it finished. False, with `error` saying why,
  // when it could not be written.
  [[nodiscard]] bool add(const DownloadTask& task, std::string& error);

 private:
  DownloadArchive(std::string path, FileHandle file, std::unordered_set<std::string> lines,
                  bool ends_in_newline);

  const std::string path_;
  mutable std::mutex mutex_;
  FileHandle file_;
  std::unordered_set<std::string> lines_;
  bool ends_in_newline_;  // false when the file's last line has no end yet
};

}  // namespace torvane::download
