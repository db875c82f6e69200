// SPDX-License-Identifier: MIT
#include <signal.h>

#include "cli/interrupt_flag.h"

namespace torvane::cli {

namespace {

// A signal handler reaches nothing but what is global; a lock-free atomic is safe to store to
// from it.
std::atomic<std::atomic<bool>*> interrupt_target{nullptr};
struct sigaction previous_action {};

void on_interrupt(int) {
  std::atomic<bool>* const flag = interrupt_target.load();
  if (flag != nullptr) flag->store(true);
}

}  // namespace

InterruptFlag::InterruptFlag(std::atomic<bool>& flag) {
  interrupt_target.store(&flag);
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // The handler runs once; the next SIGINT finds the default again and ends the program.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, &previous_action);
}

InterruptFlag::~InterruptFlag() {
  sigaction(SIGINT, &previous_action, nullptr);
  interrupt_target.store(nullptr);
}

}  // namespace torvane::cli
