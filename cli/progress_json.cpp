// SPDX-License-Identifier: MIT
#include "cli/progress_json.h"

#include <nlohmann/json.hpp>

#include "cli/progress_text.h"
#include "download/quality.h"

namespace torvane::cli {

// Each event is one JSON object on its own line, flushed at once so a reading program sees it
// immediately; ordered_json keeps "event" as the first key.
void JsonProgress::write(const nlohmann::ordered_json& event) {
  // Text that is not UTF-8 is replaced rather than ending the program.
  const std::string line =
      event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  // The event is serialized before the lock, so only the write itself is guarded, and lines from
  // calls made at the same time never interleave.
  const std::lock_guard lock(mutex_);
  out_ << line << '\n' << std::flush;
}

void JsonProgress::run_started() {
  // One entry per task, numbered by its position in `tasks_`; every later event names its file by
  // that number.
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (std::size_t task = 0; task < tasks_.size(); ++task) {
    const download::DownloadTask& t = tasks_[task];
    files.push_back({{"task", task},
                     {"lesson", t.lesson_number},
                     {"lesson_id", t.lesson_id},
                     {"name", t.lesson_name},
                     {"quality", std::string(download::quality_name(t.quality))},
                     {"file", t.target}});
  }
  // The course ID is taken from the first task, and is an empty string when there are no tasks.
  write({{"event", "course"},
         {"course_id", tasks_.empty() ? std::string() : tasks_.front().course_id},
         {"files", std::move(files)}});
}

void JsonProgress::task_started(std::size_t task, std::uint64_t offset, std::uint64_t size) {
  write({{"event", "started"}, {"task", task}, {"offset", offset}, {"size", size}});
}

void JsonProgress::task_progress(std::size_t task, std::uint64_t done, std::uint64_t size) {
  write({{"event", "progress"}, {"task", task}, {"done", done}, {"size", size}});
}

void JsonProgress::task_note(std::size_t task, const std::string& note) {
  write({{"event", "note"}, {"task", task}, {"message", note}});
}

// `result_name` turns the outcome's result into text; the reason, saved name, size and fetched
// count are written as the outcome holds them.
void JsonProgress::task_finished(std::size_t task, const download::TaskOutcome& outcome) {
  write({{"event", "finished"},
         {"task", task},
         {"result", std::string(result_name(outcome.result))},
         {"reason", outcome.reason},
         {"file", outcome.saved_as},
         {"size", outcome.size},
         {"fetched", outcome.fetched}});
}

void JsonProgress::run_ended(const download::DownloadSummary& summary) {
  // `tally` counts the outcomes by result, and each count becomes one key of the summary line,
  // next to the total number of files.
  const Tally counts = tally(summary.outcomes);
  write({{"event", "summary"},
         {"course_id", tasks_.empty() ? std::string() : tasks_.front().course_id},
         {"files", tasks_.size()},
         {"completed", counts.completed},
         {"already_complete", counts.already_complete},
         {"failed", counts.failed},
         {"stopped", counts.stopped},
         {"busy", counts.busy}});
}

}  // namespace torvane::cli
