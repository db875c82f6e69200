// SPDX-License-Identifier: MIT
#pragma once

namespace torvane::runtime {

// Stand-in for the per-thread COM initialisation: a counter per thread that every routine
// raises on entry and lowers on exit. Tests read it to check the calls balance.
void co_initialize();
void co_uninitialize();
int com_init_depth();

// Holds one initialisation of the calling thread for its scope.
class ComInit {
 public:
  ComInit() { co_initialize(); }
  ~ComInit() { co_uninitialize(); }
  ComInit(const ComInit&) = delete;
  ComInit& operator=(const ComInit&) = delete;
};

}  // namespace torvane::runtime
