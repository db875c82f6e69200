// SPDX-License-Identifier: MIT
#include "download/download_archive.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "download/quality.h"

namespace torvane::download {

namespace {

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

std::string failure(std::string_view what, const std::string& path, int error_number) {
  return std::string(what) + " the download archive " + path + ": " + std::strerror(error_number);
}

}  // namespace

DownloadArchive::DownloadArchive(std::string path, FileHandle file,
                                 std::unordered_set<std::string> lines, bool ends_in_newline)
    : path_(std::move(path)),
      file_(std::move(file)),
      lines_(std::move(lines)),
      ends_in_newline_(ends_in_newline) {}

std::unique_ptr<DownloadArchive> DownloadArchive::open(std::string_view path, std::string& error) {
  const std::string path_text(path);
  std::unordered_set<std::string> lines;
  bool ends_in_newline = true;
  errno = 0;
  if (FileHandle reading = open_archive_file(path, ArchiveFileMode::kRead)) {
    std::string content;
    char buffer[8192];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, reading.get())) > 0) {
      content.append(buffer, read);
    }
    if (std::ferror(reading.get())) {
      error = failure("cannot read", path_text, errno != 0 ? errno : EIO);
      return nullptr;
    }
    std::size_t start = 0;
    while (start < content.size()) {
      std::size_t end = content.find('\n', start);
      if (end == std::string::npos) end = content.size();
      if (std::string line = normalised(std::string_view(content).substr(start, end - start));
          !line.empty()) {
        lines.insert(std::move(line));
      }
      start = end + 1;
    }
    ends_in_newline = content.empty() || content.back() == '\n';
  } else if (errno != ENOENT) {
    error = failure("cannot read", path_text, errno);
    return nullptr;
  }
  errno = 0;
  FileHandle appending = open_archive_file(path, ArchiveFileMode::kAppend);
  if (!appending) {
    error = failure("cannot write to", path_text, errno != 0 ? errno : EIO);
    return nullptr;
  }
  return std::unique_ptr<DownloadArchive>(
      new DownloadArchive(path_text, std::move(appending), std::move(lines), ends_in_newline));
}

std::string DownloadArchive::line_of(const DownloadTask& task) {
  return task.course_id + ' ' + task.lesson_id + ' ' + std::string(quality_name(task.quality));
}

bool DownloadArchive::contains(const DownloadTask& task) const {
  const std::string line = line_of(task);
  const std::lock_guard lock(mutex_);
  return lines_.contains(line);
}

bool DownloadArchive::add(const DownloadTask& task, std::string& error) {
  std::string line = line_of(task);
  const std::lock_guard lock(mutex_);
  if (lines_.contains(line)) return true;
  // A last line left without its end by another program or an abrupt stop gets one first, so
  // the two lines stay apart.
  const std::string written = (ends_in_newline_ ? "" : "\n") + line + '\n';
  errno = 0;
  if (std::fwrite(written.data(), 1, written.size(), file_.get()) != written.size() ||
      std::fflush(file_.get()) != 0) {
    error = failure("cannot write to", path_, errno != 0 ? errno : EIO);
    std::clearerr(file_.get());
    // Part of the line may have gone out; the next one starts on a line of its own.
    ends_in_newline_ = false;
    return false;
  }
  ends_in_newline_ = true;
  lines_.insert(std::move(line));
  return true;
}

}  // namespace torvane::download
