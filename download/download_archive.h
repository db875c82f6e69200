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
// workers add lines while others look lines up. Runs in other processes may share the file:
// each line is added whole and once, under a lock on the file, and each look-up first reads
// what the others have added since.
class DownloadArchive {
 public:
  // Reads the archive at `path` (UTF-8) and keeps it open for adding lines; a missing file is
  // an empty archive, made at once together with any folders above it. Null, with `error`
  // saying why, when the file cannot be made, read or written to.
  [[nodiscard]] static std::unique_ptr<DownloadArchive> open(std::string_view path,
                                                             std::string& error);

  // The task's line without its line end.
  static std::string line_of(const DownloadTask& task);

  // True when the archive has the task's line, also when another run added it since this one
  // last looked.
  bool contains(const DownloadTask& task) const;

  // Adds the task's line, unless the archive has it already, and hands it to the system at
  // once, so a run that ends abruptly keeps what it finished. False, with `error` saying why,
  // when it could not be written.
  [[nodiscard]] bool add(const DownloadTask& task, std::string& error);

 private:
  DownloadArchive(std::string path, FileHandle reader, FileHandle appender);

  // Reads the lines added since the last read; the file's lock must be held. An empty text on
  // success, else the system's reason.
  std::string read_new_lines() const;

  const std::string path_;
  mutable std::mutex mutex_;
  const FileHandle reader_;  // at the end of what has been read
  const FileHandle appender_;
  mutable std::unordered_set<std::string> lines_;
  // What follows the last line end read: the file's last line while it has no end yet.
  mutable std::string tail_;
};

}  // namespace torvane::download
