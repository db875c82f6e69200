// SPDX-License-Identifier: MIT
#include <pthread.h>

#include <csignal>

#include "tools/stop_request.h"

namespace torvane::tools {

namespace {

sigset_t stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

// Blocked here, the signals stay pending until sigwait takes them; threads started later
// inherit the mask, so none of them is interrupted.
StopRequest::StopRequest() {
  const sigset_t signals = stop_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void StopRequest::wait() {
  const sigset_t signals = stop_signals();
  int received = 0;
  sigwait(&signals, &received);
}

}  // namespace torvane::tools
