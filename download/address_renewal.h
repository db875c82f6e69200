// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "download/download_task.h"

namespace torvane::download {

// Asks the platform again for a task's address once the one it has expired (403 or 410).
class AddressRenewal {
 public:
  virtual ~AddressRenewal() = default;
  // The task's quality's new address (UTF-8); nothing when the platform gives none.
  virtual std::optional<std::string> renew_address(const DownloadTask& task) = 0;
};

}  // namespace torvane::download
