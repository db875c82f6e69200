// SPDX-License-Identifier: MIT
#include "cli/progress_plain.h"

#include "cli/progress_text.h"
#include "text/terminal_text.h"

namespace torvane::cli {

// The lock keeps lines from several download threads whole, and flushing after each line lets a
// reader at the other end of a pipe see it at once.
void PlainProgress::write(const std::string& line) {
  const std::lock_guard lock(mutex_);
  out_ << line << '\n' << std::flush;
}

// The file with its folders, as the user finds it on disk.
std::string PlainProgress::label(std::size_t task) const {
  // Unlike file_label, the folders are kept; the path still passes through terminal_text_utf8
  // before it reaches the output.
  return text::terminal_text_utf8(tasks_[task].target);
}

void PlainProgress::task_started(std::size_t task, std::uint64_t offset, std::uint64_t size) {
  // Task indexes outside the list are dropped here and in the other handlers, so indexing tasks_
  // in label stays within range.
  if (task < tasks_.size()) write(started_line(label(task), offset, size));
}

void PlainProgress::task_note(std::size_t task, const std::string& note) {
  if (task < tasks_.size()) write(note_line(label(task), note));
}

void PlainProgress::task_finished(std::size_t task, const download::TaskOutcome& outcome) {
  if (task < tasks_.size()) write(ended_line(label(task), outcome));
}

void PlainProgress::run_ended(const download::DownloadSummary& summary) {
  // With no tasks the course ID is empty and the summary counts zero files.
  const std::string course_id = tasks_.empty() ? std::string() : tasks_.front().course_id;
  write(summary_line(course_id, tally(summary.outcomes), tasks_.size()));
}

}  // namespace torvane::cli
