// SPDX-License-Identifier: MIT
#include "http/outcome_kinds.h"

#include <gtest/gtest.h>

#include <string>

namespace torvane::http {
namespace {

TEST(OutcomeKinds, EachOutcomeHasItsKindAndOnlySomeAreWorthRetrying) {
  using enum OutcomeKind;
  // Statuses 200 to 299 succeed. 403 and 410 are expired; 408, 429 and 500 to 599 are retryable.
  // Every other status is final, including 1xx, 3xx, other 4xx, codes past 599 and 0.
  const struct {
    RequestOutcome outcome;
    OutcomeKind kind;
    // Defaults to false, so only the rows that set true expect a retry; kCancelled and every
    // kFinal and kExpired row expect none.
    bool retry = false;
  } cases[] = {
      {{RequestFailure::kNone, 200}, kSucceeded},
      {{RequestFailure::kNone, 206}, kSucceeded},
      {{RequestFailure::kNone, 299}, kSucceeded},
      {{RequestFailure::kNone, 199}, kFinal},
      {{RequestFailure::kNone, 302}, kFinal},
      {{RequestFailure::kNone, 404}, kFinal},
      {{RequestFailure::kNone, 416}, kFinal},
      {{RequestFailure::kNone, 403}, kExpired},
      {{RequestFailure::kNone, 410}, kExpired},
      {{RequestFailure::kNone, 408}, kRetryable, true},
      {{RequestFailure::kNone, 429}, kRetryable, true},
      {{RequestFailure::kNone, 500}, kRetryable, true},
      {{RequestFailure::kNone, 503}, kRetryable, true},
      {{RequestFailure::kNone, 599}, kRetryable, true},
      {{RequestFailure::kNone, 600}, kFinal},
      {{RequestFailure::kNone, 5000}, kFinal},
      // No status at all: the response headers could not be read.
      {{RequestFailure::kNone, 0}, kFinal},
      {{RequestFailure::kNoHttpService, 0}, kFinal},
      {{RequestFailure::kBadAddress, 0}, kFinal},
      {{RequestFailure::kNoConnection, 0}, kRetryable, true},
      {{RequestFailure::kHeadersRefused, 0}, kFinal},
      {{RequestFailure::kSendFailed, 0}, kUnreachable, true},
      {{RequestFailure::kNoResponse, 0}, kRetryable, true},
      {{RequestFailure::kCancelled, 0}, kCancelled},
      // A failure counts whatever status came before it.
      {{RequestFailure::kReadFailed, 200}, kRetryable, true},
      {{RequestFailure::kReadFailed, 404}, kRetryable, true},
  };
  // Among the failures, kSendFailed is its own kind, kUnreachable, yet is still worth retrying.
  // kReadFailed is retryable whatever status came before it, even 200.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.outcome.failure)) + " / " +
                 std::to_string(c.outcome.status_code));
    EXPECT_EQ(outcome_kind(c.outcome), c.kind);
    EXPECT_EQ(worth_retrying(c.kind), c.retry);
  }
}

}  // namespace
}  // namespace torvane::http
