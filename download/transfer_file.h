// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstddef>

#include "download/address_renewal.h"
#include "download/download_events.h"
#include "download/download_task.h"
#include "download/rate_limiter.h"
#include "http/win_http_api.h"

namespace torvane::download {

struct DownloadSettings;

// What one transfer shares with the rest of the run.
struct TransferContext {
  http::WinHttpApi& api;
  const DownloadSettings& settings;
  DownloadEvents& events;
  AddressRenewal& renewal;
  RateLimiter& limiter;
  const std::atomic<bool>& stop;
  std::size_t index = 0;  // the task's index, for the events
};

// Fetches one task's file into "<target>.part", resuming our own ".part", and renames it to
// its final name once its size is the announced one. Reports through `context.events`
// (started, progress, notes) but not the end: the caller reports the outcome it gets.
TaskOutcome transfer_file(const DownloadTask& task, TransferContext& context);

}  // namespace torvane::download
