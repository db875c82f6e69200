// SPDX-License-Identifier: MIT
#include "app/shell/window_downloads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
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
#include "course/quality_table.h"
#include "download/download_tasks.h"
#include "download/finished_files.h"
#include "download/handoff_plan.h"
#include "download/lesson_address_renewal.h"
#include "runtime/periodic_ticker.h"
#include "text/codepage.h"

namespace torvane::app {

namespace {

using Clock = std::chrono::steady_clock;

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
// The reason for a lesson still being asked for when another course took the list.
constexpr const char* kCourseReplaced = "解析被新的课程打断，没有等到这一课的视频地址";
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
  const int count = static_cast<int>(course::kQualityTable.size());
  if (choice < 0 || choice >= count) choice = window_texts::kDefaultQualityChoice;
  const course::Quality chosen = course::kQualityTable[static_cast<std::size_t>(choice)].quality;
  std::vector<course::Quality> order{chosen};
  for (const course::Quality quality : download::kDefaultQualities) {
    if (quality != chosen) order.push_back(quality);
  }
  return order;
}

text::Text quality_text(course::Quality quality) {
  return text::utf8_to_gbk(course::quality_names(quality).label_utf8);
}

}  // namespace

struct WindowDownloads::Impl final : LessonTable::Listener {
  // Tasks run together by one call of the downloader, and the page row of each.
  struct Batch {
    std::uint64_t command = 0;  // the "下载选中" they came from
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

  // The chosen lessons of one "下载选中" whose answers have not come yet, by lesson ID, with
  // what their tasks will be made with once they do.
  struct Waiting {
    std::uint64_t command = 0;
    ListedCourse course;
    download::HandoffSettings handoff;
    std::shared_ptr<http::CookieStore> jar;
    std::shared_ptr<download::UniquePaths> paths;
    std::map<text::Text, int> rows;  // the page row of each lesson ID
  };

  Impl(course::MainView& v, ResultList& l, DownloadView& p, LessonTable& t, course::BuildSettings s,
       ShellLinks links)
      : view(v),
        list(l),
        page(p),
        lessons(t),
        settings(std::move(s)),
        sign_in(links.sign_in),
        hints(links.hints) {
    lessons.set_listener(this);
  }
  ~Impl() override { lessons.set_listener(nullptr); }

  // The tasks of `chosen` lessons (in list order) of `command`: a batch for those with a task;
  // the reason for each of the others, by place in `chosen`.
  struct Planned {
    Batch batch;
    std::vector<std::optional<text::Text>> qualities;  // of each chosen lesson with a task
    std::vector<const char*> reasons;                  // of each chosen lesson without one
  };
  Planned plan(std::uint64_t command, const std::vector<course::Lesson>& chosen,
               const ListedCourse& course, const download::HandoffSettings& handoff,
               download::UniquePaths& paths, std::shared_ptr<http::CookieStore> jar) const {
    std::vector<std::string> warnings;  // the rows say the same
    const download::HandoffCourse planned = download::prepare_handoff(
        chosen, course.course_id, course.page_address, handoff, paths, warnings);
    const bool wants_sign_in = sign_in != nullptr && sign_in->course_lacks_addresses();
    Planned result;
    result.batch.command = command;
    result.batch.tasks = download::download_tasks(planned);
    result.batch.rows.resize(result.batch.tasks.size());
    result.batch.jar = std::move(jar);
    result.qualities.resize(chosen.size());
    result.reasons.resize(chosen.size());
    for (const download::HandoffLesson& lesson : planned.lessons) {
      result.qualities[lesson.index] = quality_text(lesson.quality);
    }
    for (std::size_t index = 0; index < chosen.size(); ++index) {
      if (result.qualities[index]) continue;
      result.reasons[index] = has_address(chosen[index], handoff.qualities) ? kNoFreeName
                              : wants_sign_in                               ? kNeedsSignIn
                                                                            : kNoAddress;
    }
    return result;
  }

  // Marks a page row as ended; guarded by mutex.
  void end_row(int row, RowState state, const char* reason) {
    PageRow& page_row = rows[static_cast<std::size_t>(row)];
    page_row.status.state = state;
    page_row.status.reason = reason != nullptr ? reason : "";
    page_row.state_changed = true;
  }

  // Queues tasks: appended to the last batch of the same command while that one waits, so
  // lessons answered one by one still run side by side; else a batch of their own. Guarded by
  // mutex.
  void queue_locked(Batch batch) {
    if (batch.tasks.empty()) return;
    if (batches.size() > 1 && batches.back().command == batch.command &&
        batches.back().jar == batch.jar) {
      Batch& last = batches.back();
      last.tasks.insert(last.tasks.end(), batch.tasks.begin(), batch.tasks.end());
      last.rows.insert(last.rows.end(), batch.rows.begin(), batch.rows.end());
    } else {
      batches.push_back(std::move(batch));
    }
    work.notify_all();
  }

  // LessonTable::Listener, on the window's thread.
  void lessons_replaced() override {
    // Answers may still come for the same course listed again; another course's will not.
    settle_waiting(
        [this](const Waiting& command) {
          return command.course.course_id != lessons.course().course_id;
        },
        kCourseReplaced);
  }
  void lesson_answered(std::size_t index) override {
    const course::Lesson& lesson = lessons.lesson(index);
    const std::lock_guard lock(mutex);
    for (auto it = waiting.begin(); it != waiting.end();) {
      const auto row = it->rows.find(lesson.id);
      if (it->course.course_id != lessons.course().course_id || row == it->rows.end()) {
        ++it;
        continue;
      }
      Planned planned = plan(it->command, {lesson}, it->course, it->handoff, *it->paths, it->jar);
      if (planned.reasons[0] != nullptr) {
        end_row(row->second, RowState::failed, planned.reasons[0]);
      } else {
        planned.batch.rows[0] = row->second;
        queue_locked(std::move(planned.batch));
      }
      it->rows.erase(row);
      it = it->rows.empty() ? waiting.erase(it) : std::next(it);
    }
    work.notify_all();  // the last waiting lesson may have gone without a task
  }
  void asking_ended() override {
    const bool wants_sign_in = sign_in != nullptr && sign_in->course_lacks_addresses();
    settle_waiting([](const Waiting&) { return true; }, wants_sign_in ? kNeedsSignIn : kNoAddress);
  }

  // Ends the waiting rows of the commands `settled` picks with `reason`.
  template <typename Pick>
  void settle_waiting(Pick settled, const char* reason) {
    const std::lock_guard lock(mutex);
    for (auto it = waiting.begin(); it != waiting.end();) {
      if (!settled(*it)) {
        ++it;
        continue;
      }
      for (const auto& [id, row] : it->rows) end_row(row, RowState::failed, reason);
      it = waiting.erase(it);
    }
    work.notify_all();
  }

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
      if (!waiting.empty()) {
        // Lessons still being asked for: their tasks come with their answers.
        refresh_locked(false);
        work.wait(lock, [this] { return !batches.empty() || waiting.empty(); });
        continue;
      }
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
      for (const int row : batch.rows) end_row(row, RowState::failed, kNoThread);
    }
    for (const Waiting& command : waiting) {
      for (const auto& [id, row] : command.rows) end_row(row, RowState::failed, kNoThread);
    }
    batches.clear();
    waiting.clear();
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
    if (line == last_line || (hints != nullptr && !hints->holds(hint_turn))) {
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
  LessonTable& lessons;  // window thread only
  const course::BuildSettings settings;
  SignIn* const sign_in;   // null: no cookies are sent
  HintTurns* const hints;  // null: every line is written

  std::mutex mutex;
  std::condition_variable idle;
  std::condition_variable work;                  // a batch was queued, or no lesson waits any more
  download::DownloadSettings download_settings;  // guarded by mutex
  std::vector<PageRow> rows;                     // by page row; guarded by mutex
  std::deque<Batch> batches;     // the first is running; guarded by mutex, elements never move
  std::vector<Waiting> waiting;  // guarded by mutex
  std::uint64_t commands = 0;    // "下载选中" so far; window thread only
  bool running = false;          // guarded by mutex
  int first_row_of_run = 0;      // the rows from here on are the run's; guarded by mutex
  Clock::time_point last_refresh = Clock::now();  // guarded by mutex
  text::Text last_line;                           // the run's line last posted; guarded by mutex
  HintTurns::Turn hint_turn = 0;                  // of the latest "下载选中"; guarded by mutex
  std::thread runner;                             // window thread only
  ThreadStarter start_thread = [](std::function<void()> body) {
    return std::thread(std::move(body));
  };
};

WindowDownloads::WindowDownloads(course::MainView& view, ResultList& list, DownloadView& page,
                                 LessonTable& lessons, course::BuildSettings settings,
                                 ShellLinks links)
    : impl_(std::make_unique<Impl>(view, list, page, lessons, std::move(settings), links)) {}

WindowDownloads::~WindowDownloads() {
  stop();
  wait_idle();
  if (impl_->runner.joinable()) impl_->runner.join();
}

void WindowDownloads::download_selected() {
  Impl& impl = *impl_;
  // The chosen lessons in list order, and which of them are still being asked for.
  std::vector<course::Lesson> chosen;
  std::vector<bool> answered;
  ListedCourse course;
  int row_count = 0;
  impl.view.run_in_window([&] {
    course = impl.lessons.course();
    row_count = impl.list.row_count();
    const auto choose = [&](int row) {
      if (row < 0 || static_cast<std::size_t>(row) >= impl.lessons.size()) return;
      const auto index = static_cast<std::size_t>(row);
      chosen.push_back(impl.lessons.lesson(index));
      answered.push_back(impl.lessons.answered(index) || !impl.lessons.asking());
    };
    for (int row = 0; row < row_count; ++row) {
      if (impl.list.check_state(row) == 1) choose(row);
    }
    if (chosen.empty()) choose(impl.list.current_row());
  });
  if (chosen.empty()) return;
  const std::string folder = impl.page.download_folder();
  if (folder.empty()) {
    course::show_hint(impl.view, text::utf8_to_gbk(kNoFolder));
    return;
  }

  std::shared_ptr<http::CookieStore> jar =
      impl.sign_in != nullptr ? impl.sign_in->cookies() : nullptr;
  download::HandoffSettings handoff;
  handoff.cookies = jar.get();
  handoff.qualities = quality_order(impl.page.quality_choice());
  handoff.name_template = download::NameTemplate::default_for(row_count);
  handoff.output_dir = folder;
  handoff.name_is_free = download::name_is_free_under(folder);
  auto paths = std::make_shared<download::UniquePaths>();

  const std::uint64_t command = ++impl.commands;
  std::vector<course::Lesson> ready;
  std::vector<std::size_t> ready_places;  // in `chosen`
  for (std::size_t index = 0; index < chosen.size(); ++index) {
    if (answered[index]) {
      ready.push_back(chosen[index]);
      ready_places.push_back(index);
    }
  }
  Impl::Planned planned = impl.plan(command, ready, course, handoff, *paths, jar);

  // One page row per chosen lesson, in list order: a lesson still being asked for waits for
  // its answer, one answered without an address fails at once.
  std::vector<DownloadRowTexts> row_texts(chosen.size());
  const text::Text chosen_quality = quality_text(handoff.qualities.front());
  for (std::size_t index = 0; index < chosen.size(); ++index) {
    row_texts[index].name = chosen[index].name;
    if (!answered[index]) row_texts[index].quality = chosen_quality;
  }
  for (std::size_t place = 0; place < ready.size(); ++place) {
    if (planned.qualities[place])
      row_texts[ready_places[place]].quality = *planned.qualities[place];
  }

  Impl::Waiting still_asked{command, course, handoff, jar, paths, {}};
  bool start_runner = false;
  // The page's new rows and their states reach its list as one change, not one per call.
  impl.view.run_in_window([&] {
    impl.page.show_download_page();
    const int first_row = impl.page.add_download_rows(row_texts);
    const std::lock_guard lock(impl.mutex);
    if (impl.hints != nullptr) impl.hint_turn = impl.hints->take();
    if (!impl.running) {
      impl.first_row_of_run = first_row;
      impl.last_line.clear();
      impl.running = start_runner = true;
    }
    impl.rows.resize(static_cast<std::size_t>(first_row) + chosen.size());
    std::size_t task = 0;
    for (std::size_t index = 0, place = 0; index < chosen.size(); ++index) {
      const int row = first_row + static_cast<int>(index);
      RowStatus& status = impl.rows[static_cast<std::size_t>(row)].status;
      if (!answered[index]) {
        still_asked.rows.emplace(chosen[index].id, row);
      } else if (planned.qualities[place++]) {
        planned.batch.rows[task++] = row;
      } else {
        status.state = RowState::failed;
        status.reason = planned.reasons[place - 1];
      }
      impl.page.set_row_state(row, row_state_text(status.state, status.reason));
    }
    impl.queue_locked(std::move(planned.batch));
    if (!still_asked.rows.empty()) impl.waiting.push_back(std::move(still_asked));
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
  for (const Impl::Waiting& command : impl_->waiting) {
    for (const auto& [id, row] : command.rows) impl_->end_row(row, RowState::stopped, nullptr);
  }
  impl_->waiting.clear();
  impl_->work.notify_all();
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
