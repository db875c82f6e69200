// SPDX-License-Identifier: MIT
#include "app/shell/window_downloads.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "app/shell/download_rows.h"
#include "app/shell/download_texts.h"
#include "app/shell/sign_in.h"
#include "app/shell/window_texts.h"
#include "course/fetch_options.h"
#include "course/lesson.h"
#include "download/download_tasks.h"
#include "download/finished_files.h"
#include "download/handoff_plan.h"
#include "download/lesson_address_renewal.h"
#include "runtime/periodic_ticker.h"
#include "text/codepage.h"

namespace torvane::app {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kNumberColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kIdColumn = 2;
constexpr int kFirstAddressColumn = 3;

// The reason a chosen row gets no task.
constexpr const char* kNoAddress = "这一课没有可下载的视频地址";
constexpr const char* kNoFreeName = "文件夹里已有同名的其他文件";
// The reason when the course listed its lessons without any address: it wants a sign-in.
constexpr const char* kNeedsSignIn = "需要登录";

bool has_address(const course::Lesson& lesson, const std::vector<download::Quality>& qualities) {
  for (const download::Quality quality : qualities) {
    if (!lesson.videos.address(quality).empty()) return true;
  }
  return false;
}
constexpr const char* kNoThread = "无法启动下载线程";
constexpr const char* kNoFolder = "请先在“下载”页选择保存文件夹";

// How much a new speed sample counts against the smoothed one, per refresh.
constexpr double kSpeedWeight = 0.3;

// A row of the page, and what of it the window has not been shown yet.
struct PageRow {
  RowStatus status;
  std::uint64_t done_at_last_refresh = 0;
  bool state_changed = false;
  bool progress_changed = false;
};

struct RowUpdate {
  int row = 0;
  std::optional<DownloadRowProgress> progress;
  std::optional<text::Text> state;
};

// The qualities tried for a lesson: the chosen one, then the others from the best down.
std::vector<course::Quality> quality_order(int choice) {
  const int count = static_cast<int>(std::size(course::kAllQualities));
  if (choice < 0 || choice >= count) choice = window_texts::kDefaultQualityChoice;
  const course::Quality chosen = course::kAllQualities[choice];
  std::vector<course::Quality> order{chosen};
  for (const course::Quality quality : download::kDefaultQualities) {
    if (quality != chosen) order.push_back(quality);
  }
  return order;
}

text::Text quality_text(course::Quality quality) {
  const auto* const at =
      std::find(std::begin(course::kAllQualities), std::end(course::kAllQualities), quality);
  return text::utf8_to_gbk(window_texts::kQualityNames[static_cast<std::size_t>(
      at - std::begin(course::kAllQualities))]);
}

course::Lesson lesson_of_row(ResultList& list, int row) {
  course::Lesson lesson;
  const text::Text number = list.cell(row, kNumberColumn);
  int value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  lesson.number = error == std::errc() && end == number.data() + number.size() ? value : row + 1;
  lesson.name = list.cell(row, kNameColumn);
  lesson.id = list.cell(row, kIdColumn);
  int column = kFirstAddressColumn;
  for (const course::Quality quality : course::kAllQualities) {
    lesson.videos.address(quality) = list.cell(row, column++);
  }
  return lesson;
}

}  // namespace

struct WindowDownloads::Impl {
  // One "下载选中": its tasks and the page row of each.
  struct Batch {
    std::vector<download::DownloadTask> tasks;
    std::vector<int> rows;
    // The sign-in's jar when the batch was made; its lesson requests send it too.
    std::shared_ptr<http::CookieStore> jar;
    std::unique_ptr<std::atomic<bool>> stop = std::make_unique<std::atomic<bool>>(false);
  };

  // Where the core's queue reports a batch's transfers: into the rows, for the next refresh.
  class RowEvents final : public download::DownloadEvents {
   public:
    RowEvents(Impl& impl, const std::vector<int>& rows) : impl_(impl), rows_(rows) {}

    void task_started(std::size_t task, std::uint64_t offset, std::uint64_t size) override {
      update(task, [&](PageRow& row) {
        row.status.state = RowState::downloading;
        row.status.done = row.done_at_last_refresh = offset;
        row.status.size = size;
        row.status.speed = 0;
        row.state_changed = row.progress_changed = true;
      });
    }
    void task_progress(std::size_t task, std::uint64_t done, std::uint64_t size) override {
      update(task, [&](PageRow& row) {
        row.status.done = done;
        row.status.size = size;
        row.progress_changed = true;
      });
    }
    void task_note(std::size_t, const std::string&) override {}
    void task_finished(std::size_t task, const download::TaskOutcome& outcome) override {
      update(task, [&](PageRow& row) {
        RowStatus& status = row.status;
        switch (outcome.result) {
          case download::TaskResult::kCompleted:
            status.state = RowState::completed;
            break;
          case download::TaskResult::kAlreadyComplete:
            status.state = RowState::skipped;
            break;
          case download::TaskResult::kStopped:
            status.state = RowState::stopped;
            break;
          case download::TaskResult::kBusy:
            status.state = RowState::busy;
            break;
          case download::TaskResult::kFailed:
            status.state = RowState::failed;
            status.reason = outcome.reason;
            break;
        }
        if (outcome.size > 0) status.size = outcome.size;
        if (status.state == RowState::completed || status.state == RowState::skipped) {
          status.done = status.size;
        }
        status.speed = 0;
        row.state_changed = row.progress_changed = true;
      });
    }

   private:
    template <typename Change>
    void update(std::size_t task, Change change) {
      if (task >= rows_.size()) return;
      const std::lock_guard lock(impl_.mutex);
      change(impl_.rows[static_cast<std::size_t>(rows_[task])]);
    }

    Impl& impl_;
    const std::vector<int>& rows_;
  };

  Impl(course::MainView& v, ResultList& l, DownloadView& p, const ListedCourse& c,
       course::BuildSettings s, SignIn* in)
      : view(v), list(l), page(p), listed(c), settings(std::move(s)), sign_in(in) {}

  // Runs the batches in order until none is left, refreshing the page meanwhile; then shows
  // how the run ended.
  void run_batches() {
    for (;;) {
      {
        const runtime::PeriodicTicker ticker(std::chrono::milliseconds(kRefreshIntervalMs),
                                             [this] { refresh(false); });
        while (Batch* batch = next_batch()) {
          download::DownloadSettings transfer_settings;
          {
            const std::lock_guard lock(mutex);
            transfer_settings = download_settings;
          }
          RowEvents events(*this, batch->rows);
          // The window's lesson requests: the sign-in's jar, no proxy, no retry.
          course::FetchOptions fetch_options;
          fetch_options.cookies = batch->jar.get();
          download::LessonAddressRenewal renewal(settings.platform_host, fetch_options);
          (void)download::run_downloads(batch->tasks, transfer_settings, events, renewal,
                                        *batch->stop);
          if (sign_in != nullptr) sign_in->keep(batch->jar);
          const std::lock_guard lock(mutex);
          batches.pop_front();
        }
      }
      std::unique_lock lock(mutex);
      if (!batches.empty()) continue;  // asked for while the ticker stopped
      refresh_locked(true);
      running = false;
      lock.unlock();
      idle.notify_all();
      return;
    }
  }

  // No thread could be had for the batches: their rows fail, and the page is free for the
  // next command instead of waiting for a runner that never came.
  void fail_without_runner() {
    std::unique_lock lock(mutex);
    for (const Batch& batch : batches) {
      for (const int row : batch.rows) {
        RowStatus& status = rows[static_cast<std::size_t>(row)].status;
        status.state = RowState::failed;
        status.reason = kNoThread;
        rows[static_cast<std::size_t>(row)].state_changed = true;
      }
    }
    batches.clear();
    refresh_locked(true);
    running = false;
    lock.unlock();
    idle.notify_all();
  }

  Batch* next_batch() {
    const std::lock_guard lock(mutex);
    return batches.empty() ? nullptr : &batches.front();
  }

  void refresh(bool final) {
    const std::lock_guard lock(mutex);
    refresh_locked(final);
  }

  // Hands the rows changed since the last refresh and the run's line, when it changed, to the
  // window. Posted under the lock, so refreshes reach the window in the order they were made.
  void refresh_locked(bool final) {
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - last_refresh).count();
    last_refresh = now;
    std::vector<RowUpdate> updates;
    std::vector<RowStatus> run;
    for (std::size_t index = 0; index < rows.size(); ++index) {
      PageRow& row = rows[index];
      RowStatus& status = row.status;
      if (status.state == RowState::downloading && seconds > 0) {
        const double sample =
            static_cast<double>(status.done - std::min(status.done, row.done_at_last_refresh)) /
            seconds;
        status.speed =
            status.speed == 0 ? sample : status.speed + kSpeedWeight * (sample - status.speed);
        row.done_at_last_refresh = status.done;
        row.progress_changed = true;
      }
      if (static_cast<int>(index) >= first_row_of_run) run.push_back(status);
      if (!row.state_changed && !row.progress_changed) continue;
      RowUpdate update;
      update.row = static_cast<int>(index);
      if (row.progress_changed) update.progress = row_progress(status);
      if (row.state_changed) update.state = row_state_text(status.state, status.reason);
      row.state_changed = row.progress_changed = false;
      updates.push_back(std::move(update));
    }
    std::optional<text::Text> line =
        final ? run_summary_line(run_counts(run)) : run_progress_line(run_progress(run));
    if (line == last_line) {
      line.reset();
    } else {
      last_line = *line;
    }
    if (updates.empty() && !line) return;
    view.post_to_window(
        [&page = page, &view = view, updates = std::move(updates), line = std::move(line)] {
          for (const RowUpdate& update : updates) {
            if (update.progress) page.set_row_progress(update.row, *update.progress);
            if (update.state) page.set_row_state(update.row, *update.state);
          }
          if (line) course::show_hint(view, *line);
        });
  }

  course::MainView& view;
  ResultList& list;
  DownloadView& page;
  const ListedCourse& listed;  // window thread only
  const course::BuildSettings settings;
  SignIn* const sign_in;  // null: no cookies are sent

  std::mutex mutex;
  std::condition_variable idle;
  download::DownloadSettings download_settings;  // guarded by mutex
  std::vector<PageRow> rows;                     // by page row; guarded by mutex
  std::deque<Batch> batches;  // the first is running; guarded by mutex, elements never move
  bool running = false;       // guarded by mutex
  int first_row_of_run = 0;   // the rows from here on are the run's; guarded by mutex
  Clock::time_point last_refresh = Clock::now();  // guarded by mutex
  text::Text last_line;                           // the run's line last posted; guarded by mutex
  std::thread runner;                             // window thread only
  ThreadStarter start_thread = [](std::function<void()> body) {
    return std::thread(std::move(body));
  };
};

WindowDownloads::WindowDownloads(course::MainView& view, ResultList& list, DownloadView& page,
                                 const ListedCourse& course, course::BuildSettings settings,
                                 SignIn* sign_in)
    : impl_(std::make_unique<Impl>(view, list, page, course, std::move(settings), sign_in)) {}

WindowDownloads::~WindowDownloads() {
  stop();
  wait_idle();
  if (impl_->runner.joinable()) impl_->runner.join();
}

void WindowDownloads::download_selected() {
  Impl& impl = *impl_;
  std::vector<course::Lesson> chosen;
  ListedCourse course_of_rows;
  int row_count = 0;
  impl.view.run_in_window([&] {
    course_of_rows = impl.listed;
    row_count = impl.list.row_count();
    for (int row = 0; row < row_count; ++row) {
      if (impl.list.check_state(row) == 1) chosen.push_back(lesson_of_row(impl.list, row));
    }
    if (chosen.empty() && impl.list.current_row() >= 0) {
      chosen.push_back(lesson_of_row(impl.list, impl.list.current_row()));
    }
  });
  if (chosen.empty()) return;
  const std::string folder = impl.page.download_folder();
  if (folder.empty()) {
    course::show_hint(impl.view, text::utf8_to_gbk(kNoFolder));
    return;
  }

  std::shared_ptr<http::CookieStore> jar =
      impl.sign_in != nullptr ? impl.sign_in->cookies() : nullptr;
  const bool wants_sign_in = impl.sign_in != nullptr && impl.sign_in->course_lacks_addresses();
  download::HandoffSettings handoff;
  handoff.cookies = jar.get();
  handoff.qualities = quality_order(impl.page.quality_choice());
  handoff.name_template = download::NameTemplate::default_for(row_count);
  handoff.output_dir = folder;
  handoff.name_is_free = download::name_is_free_under(folder);
  download::UniquePaths paths;
  std::vector<std::string> warnings;  // the rows say the same
  const std::size_t chosen_count = chosen.size();
  const download::HandoffCourse course = download::prepare_handoff(
      chosen, course_of_rows.course_id, course_of_rows.page_address, handoff, paths, warnings);

  // One page row per chosen lesson, in list order; a lesson that got no task fails at once.
  std::vector<DownloadRowTexts> row_texts(chosen_count);
  std::vector<int> task_of_lesson(chosen_count, -1);
  for (std::size_t index = 0; index < chosen_count; ++index) {
    row_texts[index].name = course.listed[index].name;
  }
  for (std::size_t task = 0; task < course.lessons.size(); ++task) {
    const download::HandoffLesson& lesson = course.lessons[task];
    row_texts[lesson.index].quality = quality_text(lesson.quality);
    task_of_lesson[lesson.index] = static_cast<int>(task);
  }

  Impl::Batch batch;
  batch.tasks = download::download_tasks(course);
  batch.rows.resize(batch.tasks.size());
  batch.jar = std::move(jar);
  bool start_runner = false;
  // The page's new rows and their states reach its list as one change, not one per call.
  impl.view.run_in_window([&] {
    impl.page.show_download_page();
    const int first_row = impl.page.add_download_rows(row_texts);
    const std::lock_guard lock(impl.mutex);
    if (!impl.running) {
      impl.first_row_of_run = first_row;
      impl.last_line.clear();
      impl.running = start_runner = true;
    }
    impl.rows.resize(static_cast<std::size_t>(first_row) + chosen_count);
    for (std::size_t index = 0; index < chosen_count; ++index) {
      const int row = first_row + static_cast<int>(index);
      RowStatus& status = impl.rows[static_cast<std::size_t>(row)].status;
      if (task_of_lesson[index] >= 0) {
        batch.rows[static_cast<std::size_t>(task_of_lesson[index])] = row;
        impl.page.set_row_state(row, row_state_text(RowState::waiting));
      } else {
        status.state = RowState::failed;
        status.reason = has_address(chosen[index], handoff.qualities) ? kNoFreeName
                        : wants_sign_in                               ? kNeedsSignIn
                                                                      : kNoAddress;
        impl.page.set_row_state(row, row_state_text(status.state, status.reason));
      }
    }
    impl.batches.push_back(std::move(batch));
  });
  if (!start_runner) return;
  // The runner before has said it is done and only returns.
  if (impl.runner.joinable()) impl.runner.join();
  try {
    impl.runner = impl.start_thread([&impl] { impl.run_batches(); });
  } catch (const std::system_error&) {
    impl.fail_without_runner();
  }
}

void WindowDownloads::stop() {
  const std::lock_guard lock(impl_->mutex);
  for (Impl::Batch& batch : impl_->batches) batch.stop->store(true);
}

void WindowDownloads::set_thread_starter(ThreadStarter starter) {
  impl_->start_thread = std::move(starter);
}

void WindowDownloads::set_download_settings(const download::DownloadSettings& settings) {
  const std::lock_guard lock(impl_->mutex);
  impl_->download_settings = settings;
}

void WindowDownloads::wait_idle() {
  std::unique_lock lock(impl_->mutex);
  impl_->idle.wait(lock, [this] { return !impl_->running; });
}

}  // namespace torvane::app
