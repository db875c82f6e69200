// SPDX-License-Identifier: MIT
#include "cli/progress_terminal.h"

namespace torvane::cli {

namespace {

// Lines longer than the terminal wrap, and the cursor then climbs too few lines to redraw them:
// every line stays within the 80 columns of the smallest usual terminal.
constexpr int kNameColumns = 22;
// Progress calls that come sooner than this after the last drawing are not drawn; every other
// event draws at once.
constexpr std::chrono::milliseconds kRedrawInterval{200};

// Always five columns wide, so the columns after it line up: done 512 of size 2048 gives "25%"
// padded to "  25%", done at or past size shows 100, and an unknown size of 0 shows "   ?%".
std::string percent(std::uint64_t done, std::uint64_t size) {
  if (size == 0) return "   ?%";
  const std::uint64_t value = done >= size ? 100 : done * 100 / size;
  std::string text = std::to_string(value) + "%";
  return std::string(5 - text.size(), ' ') + text;
}

// The fraction of a byte per second is dropped; an unknown speed shows as "--".
std::string speed_text(std::optional<double> bytes_per_second) {
  if (!bytes_per_second) return "--";
  return format_bytes(static_cast<std::uint64_t>(*bytes_per_second)) + "/s";
}

}  // namespace

TerminalProgress::TerminalProgress(std::ostream& out,
                                   const std::vector<download::DownloadTask>& tasks,
                                   ProgressClock clock)
    : out_(out), tasks_(tasks), clock_(std::move(clock)), files_(tasks.size()) {}

void TerminalProgress::run_started() {
  const std::lock_guard lock(mutex_);
  // A first sample at zero bytes makes the course speed count from the start of the run.
  speed_.add(clock_(), 0);
  draw(true);
}

void TerminalProgress::record(std::size_t task, std::uint64_t done, std::uint64_t size,
                              TimePoint now) {
  File& file = files_[task];
  // Only growth is added to fetched_, so a file whose count goes back never makes fetched_ fall.
  if (done > file.done) fetched_ += done - file.done;
  file.done = done;
  if (size > 0) file.size = size;
  file.speed.add(now, done);
  speed_.add(now, fetched_);
}

void TerminalProgress::task_started(std::size_t task, std::uint64_t offset, std::uint64_t size) {
  const std::lock_guard lock(mutex_);
  if (task >= files_.size()) return;
  File& file = files_[task];
  file.active = true;
  file.done = offset;  // bytes from an earlier run arrived then, not now
  file.size = size;
  file.speed = SpeedMeter();
  // Since done already equals offset, record adds nothing to fetched_, and the fresh meter's first
  // sample is the offset, so resumed bytes do not raise the speed.
  record(task, offset, size, clock_());
  draw(true);
}

void TerminalProgress::task_progress(std::size_t task, std::uint64_t done, std::uint64_t size) {
  const std::lock_guard lock(mutex_);
  if (task >= files_.size()) return;
  record(task, done, size, clock_());
  draw(false);
}

void TerminalProgress::task_note(std::size_t task, const std::string& note) {
  const std::lock_guard lock(mutex_);
  if (task >= files_.size()) return;
  staying_.push_back(note_line(file_label(tasks_[task]), note));
  draw(true);
}

void TerminalProgress::task_finished(std::size_t task, const download::TaskOutcome& outcome) {
  const std::lock_guard lock(mutex_);
  if (task >= files_.size()) return;
  File& file = files_[task];
  file.active = false;
  // ended_ counts each file once, even if it is reported finished twice.
  if (!file.ended) ++ended_;
  file.ended = true;
  if (outcome.size > 0) file.size = outcome.size;
  if (outcome.result == download::TaskResult::kCompleted ||
      outcome.result == download::TaskResult::kAlreadyComplete) {
    // A file that finished shows as full, even if its last progress call fell short.
    file.done = file.size;
  }
  staying_.push_back(ended_line(file_label(tasks_[task]), outcome));
  draw(true);
}

void TerminalProgress::refresh() {
  const std::lock_guard lock(mutex_);
  const TimePoint now = clock_();
  for (File& file : files_) {
    // Without progress calls, a stalled file's speed would keep its old value; a new sample at the
    // same count lets it fall toward zero.
    if (file.active) file.speed.add(now, file.done);
  }
  speed_.add(now, fetched_);
  draw(true);
}

void TerminalProgress::run_ended(const download::DownloadSummary& summary) {
  const std::lock_guard lock(mutex_);
  const std::string course_id = tasks_.empty() ? std::string() : tasks_.front().course_id;
  for (File& file : files_) file.active = false;
  staying_.push_back(summary_line(course_id, tally(summary.outcomes), tasks_.size()));
  draw(true);
  // The course line goes too: the summary says it all.
  if (drawn_lines_ > 0) out_ << "\x1B[" << drawn_lines_ << "A\x1B[J";
  drawn_lines_ = 0;
  out_ << std::flush;
}

std::string TerminalProgress::file_line(std::size_t task) const {
  const File& file = files_[task];
  // The name is cut or padded to 22 columns, so the numbers start in the same column on every file
  // line.
  std::string line = fit_columns(file_label(tasks_[task]), kNameColumns, true) + " " +
                     percent(file.done, file.size) + "  " + format_bytes(file.done);
  if (file.size > 0) line += "/" + format_bytes(file.size);
  const std::optional<double> speed = file.speed.bytes_per_second();
  line += "  " + speed_text(speed);
  if (file.size > 0) {
    line += "  " + format_duration(time_left(file.size - std::min(file.done, file.size), speed)) +
            " left";
  }
  return line;
}

std::string TerminalProgress::course_line() const {
  std::uint64_t done = 0;
  std::uint64_t known = 0;  // the sizes known so far
  std::size_t sized = 0;
  for (const File& file : files_) {
    // A file counts only up to its size; when its size is unknown, all of its done bytes count.
    done += std::min(file.done, file.size > 0 ? file.size : file.done);
    if (file.size > 0) {
      known += file.size;
      ++sized;
    }
  }
  std::string line = "files " + std::to_string(ended_) + "/" + std::to_string(files_.size()) +
                     "  " + format_bytes(done);
  std::optional<std::uint64_t> total;
  if (sized > 0) {
    // Files not started yet are taken to be as large as the ones seen.
    total = known + known / sized * (files_.size() - sized);
    line += std::string(" of ") + (sized < files_.size() ? "~" : "") + format_bytes(*total);
  }
  const std::optional<double> speed = speed_.bytes_per_second();
  line += "  " + speed_text(speed);
  if (total) {
    line += "  " + format_duration(time_left(*total - std::min(done, *total), speed)) + " left";
  }
  return line;
}

void TerminalProgress::draw(bool force) {
  const TimePoint now = clock_();
  // Unforced draws within 200 ms of the last one are skipped; the first draw always passes because
  // last_drawn_ starts empty.
  if (!force && last_drawn_ && now - *last_drawn_ < kRedrawInterval) return;
  last_drawn_ = now;
  // Back to the first drawn line, and everything below it cleared.
  if (drawn_lines_ > 0) out_ << "\x1B[" << drawn_lines_ << "A\x1B[J";
  // Lines that stay are written where the drawn lines were and are left out of drawn_lines_, so
  // the next drawing climbs above nothing but the redrawn lines.
  for (const std::string& line : staying_) out_ << line << '\n';
  staying_.clear();
  drawn_lines_ = 0;
  for (std::size_t task = 0; task < files_.size(); ++task) {
    // Only active files get a line; drawn_lines_ counts these and the course line, so the next
    // drawing moves up exactly that many lines.
    if (!files_[task].active) continue;
    out_ << "  " << file_line(task) << '\n';
    ++drawn_lines_;
  }
  out_ << course_line() << '\n';
  ++drawn_lines_;
  out_ << std::flush;
}

}  // namespace torvane::cli
