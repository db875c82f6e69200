// SPDX-License-Identifier: MIT
#include "bench/peak_memory.h"

#include <malloc.h>

#include <fstream>

namespace torvane::bench {

long status_kb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

PeakMeter::PeakMeter() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the current size
  idle_kb_ = status_kb("VmRSS");
}

double PeakMeter::peak_bytes() const {
  return static_cast<double>(status_kb("VmHWM") - idle_kb_) * 1024;
}

}  // namespace torvane::bench
