// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "download/download_task.h"
#include "download/handoff_plan.h"

namespace torvane::download {

// The downloader's tasks for a course's plan, one per lesson handed off, in the plan's order:
// its address and cookies, the course page as the referer, and the plan's file under the
// plan's output folder (the working folder when it names none).
std::vector<DownloadTask> download_tasks(const HandoffCourse& course);

// `file` ('/' between folders) under `folder`; `file` alone when `folder` is empty.
std::string path_under(std::string_view folder, std::string_view file);

}  // namespace torvane::download
