// SPDX-License-Identifier: MIT
#pragma once

#include "course/software_info.h"
#include "text/text_types.h"

namespace torvane::app {

// The program's shared state. The binary keeps one instance as its globals; tests make their own.
struct ShellState {
  course::SoftwareInfo& software_info;  // written once by the start-up check
  text::Text& course_id;                // course ID of the latest parse command that found one
  bool& check_all_next;                 // true when the next "全选/反选" checks every row
};

}  // namespace torvane::app
