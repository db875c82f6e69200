// SPDX-License-Identifier: MIT
#include "app/shell/parse_workers.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/shell/listed_outline.h"
#include "app/shell/sign_in.h"
#include "course/find_course_id.h"
#include "runtime/pending_events.h"
#include "text/codepage.h"

namespace torvane::app {

namespace {
constexpr std::string_view kParsing =
    "\xD5\xFD\xD4\xDA\xBD\xE2\xCE\xF6\xA3\xAC\xC7\xEB\xC9\xD4\xB5\xC8";  // 正在解析，请稍等
}

struct ParseWorkers::Impl {
  struct Worker {
    std::atomic<bool> done{false};
    std::thread thread;
  };

  course::MainView& view;
  ResultList& list;
  const course::SoftwareInfo& info;
  course::BuildSettings settings;
  SignIn* sign_in;   // null: no cookies are sent
  HintTurns* hints;  // null: every hint is written
  // Bumped on the window's thread by every parse command that starts a worker; a worker owns
  // the window while the count still equals the one it was started with.
  std::atomic<std::uint64_t> generation{0};
  std::mutex workers_mutex;
  std::list<Worker> workers;  // guarded by workers_mutex; list nodes never move
  LessonTable lessons;        // window thread only

  Impl(course::MainView& v, ResultList& l, const course::SoftwareInfo& i, course::BuildSettings s,
       ShellLinks links)
      : view(v),
        list(l),
        info(i),
        settings(std::move(s)),
        sign_in(links.sign_in),
        hints(links.hints) {}

  void run(const course::OutlineRequest& request, const std::string& page_address,
           std::uint64_t mine, HintTurns::Turn turn,
           const std::shared_ptr<http::CookieStore>& jar) {
    OutlineRun outline_run;
    outline_run.owns_window = [this, mine] { return generation.load() == mine; };
    if (hints != nullptr) outline_run.may_hint = [this, turn] { return hints->holds(turn); };
    outline_run.table = &lessons;
    outline_run.course = ListedCourse{request.course_id, page_address};
    ListedOutline shown(view, list, std::move(outline_run));
    shown.hint(kParsing);
    if (shown.superseded()) return;
    if (sign_in != nullptr) sign_in->note_course_lacks_addresses(false);
    runtime::process_pending_events();
    course::FetchOptions options;
    options.cookies = jar.get();
    const course::OutlineOutcome outcome = course::fetch_course_outline(shown, request, options);
    if (sign_in != nullptr) {
      sign_in->keep(jar);
      if (!outcome.superseded && generation.load() == mine) {
        const std::optional<text::Text> sentence = sign_in_hint(outcome, jar != nullptr);
        sign_in->note_course_lacks_addresses(sentence.has_value());
        if (sentence) shown.hint(*sentence);
      }
    }
    shown.asking_ended();
  }

  // Joins the workers that have already ended, so finished threads do not pile up.
  void reap_finished() {
    std::lock_guard lock(workers_mutex);
    for (auto it = workers.begin(); it != workers.end();) {
      if (it->done.load()) {
        it->thread.join();
        it = workers.erase(it);
      } else {
        ++it;
      }
    }
  }

  void join_all() {
    for (;;) {
      std::list<Worker> taken;
      {
        std::lock_guard lock(workers_mutex);
        taken.splice(taken.end(), workers);
      }
      if (taken.empty()) return;
      for (Worker& worker : taken) worker.thread.join();
    }
  }
};

ParseWorkers::ParseWorkers(course::MainView& view, ResultList& list,
                           const course::SoftwareInfo& info, course::BuildSettings settings,
                           ShellLinks links)
    : impl_(std::make_unique<Impl>(view, list, info, std::move(settings), links)) {}

ParseWorkers::~ParseWorkers() { impl_->join_all(); }

std::optional<text::Text> ParseWorkers::parse_command(std::string_view page_address) {
  std::optional<text::Text> course_id = course::find_course_id(page_address);
  if (!course_id) return std::nullopt;
  impl_->reap_finished();

  // The worker gets its own copies: a later command cannot change what this run asks for.
  course::OutlineRequest request{*course_id, impl_->info.download_url2,
                                 impl_->settings.platform_host};
  std::shared_ptr<http::CookieStore> jar =
      impl_->sign_in != nullptr ? impl_->sign_in->cookies() : nullptr;
  const HintTurns::Turn turn = impl_->hints != nullptr ? impl_->hints->take() : 0;
  std::uint64_t mine = 0;
  // From here on every older worker finds it no longer owns the window.
  impl_->view.run_in_window([&] { mine = ++impl_->generation; });

  std::lock_guard lock(impl_->workers_mutex);
  Impl::Worker& worker = impl_->workers.emplace_back();
  try {
    worker.thread =
        std::thread([impl = impl_.get(), &worker, request = std::move(request),
                     page = text::gbk_to_utf8(page_address), mine, turn, jar = std::move(jar)] {
          impl->run(request, page, mine, turn, jar);
          worker.done.store(true);
        });
  } catch (const std::system_error&) {
    // No thread to be had: this command resolves nothing, and no entry is left that could
    // never be joined.
    impl_->workers.pop_back();
    return std::nullopt;
  }
  return course_id;
}

bool ParseWorkers::idle() {
  const std::lock_guard lock(impl_->workers_mutex);
  for (const Impl::Worker& worker : impl_->workers) {
    if (!worker.done.load()) return false;
  }
  return true;
}

LessonTable& ParseWorkers::lessons() { return impl_->lessons; }

void ParseWorkers::wait_idle() { impl_->join_all(); }

}  // namespace torvane::app
