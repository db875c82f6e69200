// SPDX-License-Identifier: MIT
#include "course/main_view.h"

namespace torvane::course {

namespace {
constexpr std::string_view kHintPrefix = "\xC8\xED\xBC\xFE\xCC\xE1\xCA\xBE\xA3\xBA";  // 软件提示：
}

// Puts the prefix first and then the message, and writes the line to status part 0, the hints
// part.
void show_hint(MainView& view, std::string_view message) {
  Text line(kHintPrefix);
  line += message;
  view.set_status_text(0, line);
}

}  // namespace torvane::course
