// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace torvane::bench {

// A field of /proc/self/status in kB, or -1 when it is missing.
long status_kb(const std::string& field);

// The peak resident size since construction, over the resident size at construction. Free
// heap is handed back first, so memory kept from earlier work cannot hide new allocations.
class PeakMeter {
 public:
  PeakMeter();
  double peak_bytes() const;

 private:
  long idle_kb_ = 0;
};

}  // namespace torvane::bench
