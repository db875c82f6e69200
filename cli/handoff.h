// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>

#include "download/handoff_plan.h"

// The formats download managers read, written from a course's plan (see
// `download::prepare_handoff`).
namespace torvane::cli {

// An aria2 input file: per lesson the address, then indented out=, dir=, referer= and
// header=Cookie: lines.
void write_aria2(std::ostream& out, const download::HandoffCourse& course);
// The import format of Internet Download Manager: per lesson "<", the address, "referer: ",
// "User-Agent: ", "cookie: " (when there are cookies) and ">", every line ended by CR LF.
void write_ef2(std::ostream& out, const download::HandoffCourse& course);
// An extended M3U playlist; `header` writes the "#EXTM3U" line first.
void write_m3u(std::ostream& out, const download::HandoffCourse& course, bool header);
// One JSON document on one line: course ID, page address, and every lesson with its number,
// name, ID, six addresses and, when it is handed off, its quality and file.
void write_json(std::ostream& out, const download::HandoffCourse& course);

}  // namespace torvane::cli
