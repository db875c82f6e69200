// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "app/shell/download_view.h"
#include "app/shell/hint_turns.h"
#include "app/shell/lesson_table.h"
#include "app/shell/result_list.h"
#include "course/build_settings.h"
#include "course/main_view.h"
#include "download/run_downloads.h"

namespace torvane::app {

// The download page's commands, on the window's thread: "下载选中" turns rows of the result
// list into download tasks and runs them on a thread of their own, and "停止" stops them. The
// page's rows follow the transfers at most every kRefreshInterval, and the status line's hint
// part shows the whole run's progress, then how it ended.
class WindowDownloads {
 public:
  static constexpr int kRefreshIntervalMs = 100;

  // `lessons` are those the result list shows, with their course, read on the window's thread
  // with the rows; the course page is the videos' referer. `settings` names the
  // platform that gives an expired address again. With a sign-in, each run sends its cookies
  // (to the videos and when asking an address again) and keeps what the platform sets.
  WindowDownloads(course::MainView& view, ResultList& list, DownloadView& page,
                  LessonTable& lessons, course::BuildSettings settings, ShellLinks links = {});
  // Stops every transfer and waits for the thread (tests; the program ends at once instead).
  ~WindowDownloads();
  WindowDownloads(const WindowDownloads&) = delete;
  WindowDownloads& operator=(const WindowDownloads&) = delete;

  // "下载选中": the checked rows, or the current row when none is checked, each with the page's
  // quality (or the next one the lesson has), saved under the page's folder. Shows the page and
  // starts at once, or after the downloads already running.
  void download_selected();
  // "停止": every transfer ends with its ".part" file kept for a later resume, and the rows not
  // begun are not fetched.
  void stop();

  // Starts the thread that runs the batches; throws std::system_error when the system has no
  // thread to give, as std::thread does. Tests replace it to see that case handled.
  using ThreadStarter = std::function<std::thread(std::function<void()>)>;
  void set_thread_starter(ThreadStarter starter);

  // The transfers' settings (tests shorten the waits between tries).
  void set_download_settings(const download::DownloadSettings& settings);
  // Blocks until every run asked for so far has ended; the updates it posted may still be on
  // their way to the window.
  void wait_idle();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace torvane::app
