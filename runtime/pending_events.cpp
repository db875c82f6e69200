// SPDX-License-Identifier: MIT
#include "runtime/pending_events.h"

#include <atomic>

namespace torvane::runtime {

namespace {
// Written once by the window at start, read by any worker; atomic so the read is never torn.
std::atomic<PendingEventsHook> installed_hook{nullptr};
}  // namespace

void set_pending_events_hook(PendingEventsHook hook) {
  installed_hook.store(hook, std::memory_order_release);
}

void process_pending_events() {
  if (PendingEventsHook hook = installed_hook.load(std::memory_order_acquire)) {
    hook();
  }
}

}  // namespace torvane::runtime
