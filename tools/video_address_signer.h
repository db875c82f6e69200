// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace torvane::tools {

// Seconds since 1970, as the platform's addresses write their expiry.
using UnixClock = std::function<std::int64_t()>;
UnixClock system_unix_clock();

// Video addresses that expire: the lesson answer appends "?expires=<unix seconds>&sig=<hex>" to
// each, and the video request must bring both back unchanged before that time. The signature is
// a keyed hash of the path and the expiry under a key new for every start of the platform, so
// an address cannot be made up or extended. (A demo's keyed hash, not a cryptographic one.)
class VideoAddressSigner {
 public:
  VideoAddressSigner(std::int64_t ttl_seconds, UnixClock clock);

  // The query to append to the address whose path is `path`, valid for the time to live from now.
  std::string query_for(std::string_view path) const;

  enum class Verdict { valid, expired, forged };
  // Checks the query of a request for `path`; a missing or altered field is forged.
  Verdict check(std::string_view path, std::string_view query) const;

 private:
  std::string signature(std::string_view path, std::int64_t expires) const;

  std::int64_t ttl_seconds_;
  UnixClock clock_;
  std::uint64_t key_;
};

}  // namespace torvane::tools
