// SPDX-License-Identifier: MIT
#include "download/download_archive.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "download/file_lock.h"
#include "download/part_file.h"
#include "download/quality.h"

namespace torvane::download {

namespace {

using namespace std::chrono_literals;

// Another run holds the archive's lock only while it reads or adds a line. A look-up that
// cannot have it goes by what this run has read; a line waits longer before it is given up.
constexpr std::chrono::milliseconds kLookUpPatience = 1s;
constexpr std::chrono::milliseconds kAddPatience = 10s;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The line with its fields joined by single spaces, or nothing when it is not three fields.
std::string normalised(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  if (fields.size() != 3) return {};
  return std::string(fields[0]) + ' ' + std::string(fields[1]) + ' ' + std::string(fields[2]);
}

std::string failure(std::string_view what, const std::string& path, const std::string& reason) {
  return std::string(what) + " the download archive " + path + ": " + reason;
}

std::string errno_reason(int fallback) { return std::strerror(errno != 0 ? errno : fallback); }

// The archive's lock, or why it could not be had.
LockAttempt lock_archive(const std::string& path, std::chrono::milliseconds patience) {
  LockAttempt attempt = FileLock::lock_within(path, patience);
  if (attempt.state == LockState::kBusy) attempt.error = "another program keeps it locked";
  return attempt;
}

}  // namespace

DownloadArchive::DownloadArchive(std::string path, FileHandle reader, FileHandle appender)
    : path_(std::move(path)), reader_(std::move(reader)), appender_(std::move(appender)) {}

std::unique_ptr<DownloadArchive> DownloadArchive::open(std::string_view path, std::string& error) {
  const std::string path_text(path);
  if (const FileStatus made = create_parent_folders(path_text); !made.ok()) {
    error = failure("cannot make the folder of", path_text, made.error);
    return nullptr;
  }
  // Locking makes the file when it is missing.
  const LockAttempt locked = lock_archive(path_text, kAddPatience);
  if (locked.state != LockState::kLocked) {
    error = failure("cannot open", path_text, locked.error);
    return nullptr;
  }
  errno = 0;
  FileHandle reader = open_archive_file(path, ArchiveFileMode::kRead);
  if (!reader) {
    error = failure("cannot read", path_text, errno_reason(EIO));
    return nullptr;
  }
  errno = 0;
  FileHandle appender = open_archive_file(path, ArchiveFileMode::kAppend);
  if (!appender) {
    error = failure("cannot write to", path_text, errno_reason(EIO));
    return nullptr;
  }
  std::unique_ptr<DownloadArchive> archive(
      new DownloadArchive(path_text, std::move(reader), std::move(appender)));
  if (const std::string reason = archive->read_new_lines(); !reason.empty()) {
    error = failure("cannot read", path_text, reason);
    return nullptr;
  }
  return archive;
}

std::string DownloadArchive::line_of(const DownloadTask& task) {
  return task.course_id + ' ' + task.lesson_id + ' ' + std::string(quality_name(task.quality));
}

std::string DownloadArchive::read_new_lines() const {
  std::FILE* const file = reader_.get();
  errno = 0;
  // Reading stopped at the end before; seeking where it is forgets that end, in the C library
  // and in its Windows counterpart, so what other runs have added since is read.
  if (std::fseek(file, 0, SEEK_CUR) != 0) return errno_reason(EIO);
  std::string content = std::move(tail_);
  tail_.clear();
  char buffer[8192];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, read);
  const bool failed = std::ferror(file) != 0;
  const std::string reason = failed ? errno_reason(EIO) : std::string();
  // The next read tries again.
  std::clearerr(file);
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) {
      // Kept to be read again with its end, and counted already: a user's last line often has
      // no end.
      tail_ = content.substr(start);
      end = content.size();
    }
    if (std::string line = normalised(std::string_view(content).substr(start, end - start));
        !line.empty()) {
      lines_.insert(std::move(line));
    }
    start = end + 1;
  }
  return reason;
}

bool DownloadArchive::contains(const DownloadTask& task) const {
  const std::string line = line_of(task);
  const std::lock_guard lock(mutex_);
  if (!lines_.contains(line)) {
    // What another run finished since; failing that, what this run knows.
    if (const LockAttempt locked = lock_archive(path_, kLookUpPatience);
        locked.state == LockState::kLocked) {
      (void)read_new_lines();
    }
  }
  return lines_.contains(line);
}

bool DownloadArchive::add(const DownloadTask& task, std::string& error) {
  std::string line = line_of(task);
  const std::lock_guard lock(mutex_);
  if (lines_.contains(line)) return true;
  const LockAttempt locked = lock_archive(path_, kAddPatience);
  if (locked.state != LockState::kLocked) {
    error = failure("cannot write to", path_, locked.error);
    return false;
  }
  if (const std::string reason = read_new_lines(); !reason.empty()) {
    error = failure("cannot read", path_, reason);
    return false;
  }
  // Another run may have finished the same lesson.
  if (lines_.contains(line)) return true;
  // A last line left without its end by another program or an abrupt stop gets one first, so
  // the two lines stay apart. One write, so the line goes out whole.
  const std::string written = (tail_.empty() ? "" : "\n") + line + '\n';
  errno = 0;
  if (std::fwrite(written.data(), 1, written.size(), appender_.get()) != written.size() ||
      std::fflush(appender_.get()) != 0) {
    error = failure("cannot write to", path_, errno_reason(EIO));
    // Part of the line may have gone out; the next add reads it and starts on a new line.
    std::clearerr(appender_.get());
    return false;
  }
  lines_.insert(std::move(line));
  return true;
}

}  // namespace torvane::download
