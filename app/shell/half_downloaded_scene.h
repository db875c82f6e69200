// SPDX-License-Identifier: MIT
#pragma once

#include "app/shell/download_view.h"
#include "app/shell/result_list.h"
#include "course/main_view.h"

namespace torvane::app {

// The download page as a run stands some seconds after "下载选中", for the windows' pictures:
// every lesson of the result list as a task at mp4超清, the first ones saved, the next one half
// fetched, the rest waiting, and the run's line in the status bar. Call it on the window's
// thread; it brings the page to the front.
void show_half_downloaded_scene(ResultList& lessons, DownloadView& page, course::MainView& view);

}  // namespace torvane::app
