// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "course/fetch_options.h"
#include "download/address_renewal.h"
#include "download/download_events.h"

namespace torvane::download {

// A new address for a lesson file whose address expired: the platform is asked for the lesson
// again, as the run asked it first (same host, cookies, proxy, time-out and retries), and the
// task's quality is taken from the answer as the plan takes it. Called from the downloader's
// workers; the cookie store is thread-safe and nothing else is shared.
class LessonAddressRenewal final : public AddressRenewal {
 public:
  // `fetch` outlives this object.
  LessonAddressRenewal(std::string platform_host, const course::FetchOptions& fetch)
      : platform_host_(std::move(platform_host)), fetch_(fetch) {}

  std::optional<std::string> renew_address(const DownloadTask& task) override;

 private:
  std::string platform_host_;
  const course::FetchOptions& fetch_;
};

}  // namespace torvane::download
