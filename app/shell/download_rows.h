// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/shell/download_texts.h"
#include "app/shell/download_view.h"

namespace torvane::app {

// A row of the download page as its transfer left it.
struct RowStatus {
  RowState state = RowState::waiting;
  std::string reason;  // UTF-8; why it failed
  std::uint64_t done = 0;
  std::uint64_t size = 0;  // 0 while unknown
  double speed = 0;        // bytes per second, smoothed; 0 unless downloading
};

// The size, progress and speed columns of a row.
DownloadRowProgress row_progress(const RowStatus& row);

// The whole run of these rows. A row whose size is not known yet counts as big as the known
// ones are on average, so the percent does not jump to 100 while files are still to come;
// failed and stopped rows count for nothing.
RunProgress run_progress(std::span<const RowStatus> rows);
RunCounts run_counts(std::span<const RowStatus> rows);

}  // namespace torvane::app
