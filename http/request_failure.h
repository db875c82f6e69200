// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace torvane::http {

// Why a request ended without a usable answer. Each value is the number of its message.
enum class RequestFailure : int {
  kNone = 0,
  kNoHttpService = 700,          // the platform offers no HTTP service
  kBadAddress = 701,             // the URL could not be taken apart
  kNoSession = 702,              // no session could be opened
  kNoConnection = 703,           // no connection could be made for the host
  kNoRequest = 704,              // no request could be opened
  kTimeoutsRefused = 705,        // the time-outs could not be set
  kCredentialsRefused = 707,     // server or proxy credentials could not be set
  kCookieOptionRefused = 708,    // the cookie handling could not be set
  kRedirectOptionRefused = 709,  // redirects could not be turned off
  kHeadersRefused = 710,         // the request headers were refused
  kSendFailed = 711,             // the request could not be sent
  kNoResponse = 712,             // no response headers arrived
  kReadFailed = 713,             // the body could not be read to its end
  kCancelled = 714,              // the caller's cancel flag ended the exchange
};

// The numbered message of a failure, GBK text ("711 ..."); empty for `kNone`.
std::string_view failure_message(RequestFailure failure);

// What a request came to: a failure, or the status code of the response (0 when none was
// read, as when the response headers could not be queried).
struct RequestOutcome {
  RequestFailure failure = RequestFailure::kNone;
  int status_code = 0;

  // A response with a 2xx status that was read to its end.
  bool succeeded() const {
    return failure == RequestFailure::kNone && status_code >= 200 && status_code <= 299;
  }
};

// The outcome a status text stands for: a numbered failure message or a status code and
// reason ("200 OK"). Either starts with three digits, followed by the end or a space; any
// other text stands for no outcome at all.
RequestOutcome outcome_of_status_text(std::string_view status_text);

}  // namespace torvane::http
