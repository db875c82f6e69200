// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a transfer decides from a response's numbers alone: the range it carries, what its
// status calls for, and how long to wait before trying again.
namespace torvane::download {

// A Content-Range value: "bytes FIRST-LAST/TOTAL", or "bytes */TOTAL" (no range, as a 416
// sends). A total of "*" leaves `total` empty.
struct ContentRange {
  std::optional<std::uint64_t> first, last;  // both or neither
  std::optional<std::uint64_t> total;
};
// Nothing when `value` is not of that form, or its last byte comes before its first or not
// before the total.
std::optional<ContentRange> parse_content_range(std::string_view value);

// What a status code calls for.
enum class StatusStep {
  kBody,       // 200, 206: the body is the file or a part of it
  kSatisfied,  // 416: nothing at or past the offset asked for
  kRetry,      // 408, 429 and 5xx: try again later
  kRenew,      // 403, 410: the address has expired; ask for a new one
  kFinal,      // anything else: this address will not give the file
};
StatusStep step_for_status(int status_code);

// The address a redirect's `location` names, resolved against the absolute http or https
// address `current`; nothing when it is not an http or https address, or leaves https for
// http. Redirects are followed here rather than by the HTTP service, so that every service
// refuses the same ones.
std::optional<std::string> redirect_target(std::string_view current, std::string_view location);
bool is_redirect(int status_code);

// A Retry-After value as the wait it asks for: delay seconds, or an HTTP date less `now`
// (IMF-fixdate, the obsolete RFC 850 form, or asctime's). Nothing when it is neither; a date
// already past gives zero.
std::optional<std::chrono::seconds> parse_retry_after(std::string_view value,
                                                      std::chrono::system_clock::time_point now);

// The wait before try number `retry` (1 for the first retry): `base` doubled for each retry
// after the first, or the server's `asked` wait when it gave one; never above `cap`.
std::chrono::milliseconds retry_wait(int retry, std::chrono::milliseconds base,
                                     std::chrono::milliseconds cap,
                                     std::optional<std::chrono::seconds> asked);

}  // namespace torvane::download
