// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "course/quality_table.h"

namespace torvane::course {

// The columns a course's lessons are shown in, the window's result list and the CLI's table
// alike: number, name and ID, then one address column per quality in the quality table's order.
enum LessonColumn : int { kNumberColumn = 0, kNameColumn = 1, kIdColumn = 2, kFirstAddressColumn };
inline constexpr int kLessonColumnCount = kFirstAddressColumn + int{kQualityTable.size()};

constexpr int address_column(Quality quality) {
  return kFirstAddressColumn + static_cast<int>(quality_index(quality));
}

// The columns' titles, UTF-8.
inline constexpr std::array<const char*, kLessonColumnCount> kLessonColumnTitles{
    "编号",
    "课程名",
    "课程ID",
    kQualityTable[0].column_utf8,
    kQualityTable[1].column_utf8,
    kQualityTable[2].column_utf8,
    kQualityTable[3].column_utf8,
    kQualityTable[4].column_utf8,
    kQualityTable[5].column_utf8,
};

}  // namespace torvane::course
