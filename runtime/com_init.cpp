// SPDX-License-Identifier: MIT
#include "runtime/com_init.h"

namespace torvane::runtime {

namespace {
// Each thread counts its own initialisations, as COM does; nothing is shared between threads.
thread_local int com_depth = 0;
}  // namespace

void co_initialize() { ++com_depth; }

void co_uninitialize() { --com_depth; }

int com_init_depth() { return com_depth; }

}  // namespace torvane::runtime
