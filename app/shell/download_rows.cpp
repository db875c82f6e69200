// SPDX-License-Identifier: MIT
#include "app/shell/download_rows.h"

#include <algorithm>

namespace torvane::app {

namespace {

// Share of done in size in thousandths, capped at 1000 when done runs past size; a zero size gives
// 0. Example: 3 of 8 bytes gives 375.
int permille_of(std::uint64_t done, std::uint64_t size) {
  if (size == 0) return 0;
  return static_cast<int>(std::min<std::uint64_t>(1000, done * 1000 / size));
}

// Any state other than waiting and downloading counts as done, including failed, stopped and busy.
bool finished(RowState state) {
  return state != RowState::waiting && state != RowState::downloading;
}

}  // namespace

DownloadRowProgress row_progress(const RowStatus& row) {
  DownloadRowProgress progress;
  // With size 0 the size and percent texts stay empty and permille stays 0.
  if (row.size > 0) {
    progress.size = byte_count_text(row.size);
    progress.permille = permille_of(row.done, row.size);
    progress.progress = percent_text(progress.permille);
  }
  if (row.state == RowState::downloading) progress.speed = speed_text(row.speed);
  return progress;
}

RunProgress run_progress(std::span<const RowStatus> rows) {
  RunProgress progress;
  double known_done = 0;
  double known_size = 0;
  int known = 0;
  int unknown = 0;
  for (const RowStatus& row : rows) {
    ++progress.files;
    if (finished(row.state)) ++progress.files_done;
    progress.bytes_per_second += row.speed;
    // These rows still count toward files and files_done and add their speed, but not toward the
    // byte totals.
    if (row.state == RowState::failed || row.state == RowState::stopped ||
        row.state == RowState::busy) {
      continue;
    }
    if (row.size > 0) {
      known_done += static_cast<double>(std::min(row.done, row.size));
      known_size += static_cast<double>(row.size);
      ++known;
    } else if (!finished(row.state)) {
      ++unknown;
    }
  }
  if (known == 0) return progress;
  // Each unknown row is counted at the known rows' mean size: known sizes of 10 and 30 MB with one
  // unknown row give 40 + 20 = 60 MB.
  const double total = known_size + known_size / known * unknown;
  progress.permille = static_cast<int>(std::min(1000.0, known_done * 1000 / total));
  // Below one byte per second no time left is given, which also keeps the division off zero.
  if (progress.bytes_per_second >= 1) {
    progress.seconds_left =
        static_cast<std::uint64_t>((total - known_done) / progress.bytes_per_second);
  }
  return progress;
}

RunCounts run_counts(std::span<const RowStatus> rows) {
  RunCounts counts;
  for (const RowStatus& row : rows) {
    counts.saved += row.state == RowState::completed ? 1 : 0;
    counts.skipped += row.state == RowState::skipped ? 1 : 0;
    // A file left to another run is not saved by this one.
    counts.failed += row.state == RowState::failed || row.state == RowState::busy ? 1 : 0;
    counts.stopped += row.state == RowState::stopped ? 1 : 0;
  }
  return counts;
}

}  // namespace torvane::app
