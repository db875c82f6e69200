// SPDX-License-Identifier: MIT
#include "download/quality.h"

#include "course/quality_table.h"

namespace torvane::download {

std::string_view quality_extension(Quality quality) {
  return course::quality_names(quality).extension;
}

std::string_view quality_name(Quality quality) { return course::quality_names(quality).name; }

// Each name must match a table entry exactly. The first unknown name makes the whole list nothing,
// and duplicates are kept in the order given.
std::optional<std::vector<Quality>> parse_quality_list(std::string_view list) {
  std::vector<Quality> qualities;
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    const course::QualityNames* found = nullptr;
    for (const course::QualityNames& entry : course::kQualityTable) {
      // There is no break, so if two entries shared a name, the later one would win.
      if (entry.name == name) found = &entry;
    }
    if (found == nullptr) return std::nullopt;
    qualities.push_back(found->quality);
    // The last entry has no comma after it, and reaching it ends the loop.
    if (comma == std::string_view::npos) return qualities;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace torvane::download
