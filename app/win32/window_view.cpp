// SPDX-License-Identifier: MIT
#include "app/win32/window_view.h"

#include <shellapi.h>

#include "app/shell/window_texts.h"
#include "app/win32/browser_address.h"
#include "app/win32/handles.h"
#include "app/win32/wide_text.h"

namespace torvane::win32 {
namespace {

using text::Text;

app::WindowControls controls_of(MainWindow& window) {
  app::WindowControls controls;
  controls.status_text = [&window](int part) { return gbk(window.status_bar().text(part)); };
  controls.set_status_text = [&window](int part, const Text& text) {
    window.status_bar().set_text(part, wide(text));
  };
  controls.set_address_box_enabled = [&window](bool enabled) {
    EnableWindow(window.address_box(), enabled ? TRUE : FALSE);
  };
  ReportList& list = window.result_list();
  controls.row_count = [&list] { return list.row_count(); };
  controls.append_row = [&list](const Text& first_column) {
    return list.append_row(wide(first_column));
  };
  controls.cell = [&list](int row, int column) { return gbk(list.cell(row, column)); };
  controls.set_cell = [&list](int row, int column, const Text& text) {
    list.set_cell(row, column, wide(text));
  };
  controls.check_state = [&list](int row) { return list.check_state(row); };
  controls.set_check_state = [&list](int row, bool checked) { list.set_check_state(row, checked); };
  controls.delete_all_rows = [&list] { list.delete_all_rows(); };
  controls.current_row = [&list] { return list.current_row(); };
  return controls;
}

}  // namespace

WindowView::WindowView(MainWindow& window)
    : ControlsView(controls_of(window)), window_(window), window_thread_(GetCurrentThreadId()) {
  // Posts still queued when the window goes can never run: they are freed with it.
  window_.set_destroyed_hook([this] { drop_posted(); });
  window_.set_run_posted_hook([this] { run_posted(); });
}

WindowView::~WindowView() {
  // A message still on its way to the window finds no view to run, so it is dropped.
  window_.set_run_posted_hook({});
  window_.set_destroyed_hook({});
  close();
}

void WindowView::close() {
  closed_ = true;
  drop_posted();
}

void WindowView::drop_posted() {
  std::deque<std::function<void()>> dropped;
  AcquireSRWLockExclusive(&posted_lock_);
  dropped.swap(posted_);
  ReleaseSRWLockExclusive(&posted_lock_);
}

void WindowView::post_to_window(std::function<void()> update) {
  if (closed_) return;
  HWND window = window_.hwnd();
  if (window == nullptr || !IsWindow(window)) {
    // The window is gone: whatever still waits for it will never run.
    drop_posted();
    return;
  }
  AcquireSRWLockExclusive(&posted_lock_);
  posted_.push_back(std::move(update));
  const bool send_message = !posted_message_sent_;
  posted_message_sent_ = true;
  ReleaseSRWLockExclusive(&posted_lock_);
  if (send_message && !PostMessageW(window, MainWindow::kRunPostedMessage, 0, 0)) {
    AcquireSRWLockExclusive(&posted_lock_);
    posted_message_sent_ = false;
    ReleaseSRWLockExclusive(&posted_lock_);
    drop_posted();
  }
}

void WindowView::run_posted() {
  std::deque<std::function<void()>> updates;
  AcquireSRWLockExclusive(&posted_lock_);
  updates.swap(posted_);
  posted_message_sent_ = false;
  ReleaseSRWLockExclusive(&posted_lock_);
  for (const std::function<void()>& update : updates) {
    // Dropped, not run, once the view has closed while they waited.
    if (closed_) return;
    apply(update);
  }
}

void WindowView::apply(const std::function<void()>& update) {
  // However many rows one update adds or changes, each list control hears of them once.
  const ReportList::Batch results(window_.result_list());
  const ReportList::Batch tasks(window_.task_list());
  update();
}

void WindowView::run_in_window(const std::function<void()>& update) {
  if (on_window_thread()) {
    apply(update);
    return;
  }
  if (closed_) return;
  // Posted, not sent: under Wine a sent message costs a few more round trips to its server than
  // a posted one, and the caller's wait below stays in the process. Either way the update runs
  // inside the window procedure, in whatever message loop the window thread is in.
  enum class Stage { queued, running, done };
  Stage stage = Stage::queued;
  const std::function<void()> run = [this, &update, &stage] {
    WindowView* view = this;  // the only thing used once the caller may have gone on
    AcquireSRWLockExclusive(&view->handed_over_lock_);
    stage = Stage::running;
    ReleaseSRWLockExclusive(&view->handed_over_lock_);
    view->apply(update);
    AcquireSRWLockExclusive(&view->handed_over_lock_);
    stage = Stage::done;
    ReleaseSRWLockExclusive(&view->handed_over_lock_);
    WakeAllConditionVariable(&view->handed_over_);
  };
  HWND window = window_.hwnd();
  // No window, no update: a message posted to no window would land in the caller's own queue.
  if (window == nullptr ||
      !PostMessageW(window, MainWindow::kRunMessage, 0, reinterpret_cast<LPARAM>(&run))) {
    return;
  }
  AcquireSRWLockExclusive(&handed_over_lock_);
  // A window destroyed with the message still queued never runs it; the caller looks now and
  // then, rather than waiting for ever. Once the update has started it is waited for.
  constexpr DWORD kLookAgainMs = 200;
  while (stage != Stage::done) {
    if (!SleepConditionVariableSRW(&handed_over_, &handed_over_lock_, kLookAgainMs, 0) &&
        stage == Stage::queued && !IsWindow(window)) {
      break;
    }
  }
  ReleaseSRWLockExclusive(&handed_over_lock_);
}

void WindowView::show_message_box(const Text& message, const Text& title) {
  const std::wstring caption =
      title.empty() ? wide_from_utf8(app::window_texts::kDefaultMessageTitle) : wide(title);
  MessageBoxW(nullptr, wide(message).c_str(), caption.c_str(), MB_OK);
}

void WindowView::open_in_browser(const Text& address) {
  if (!is_web_address(address)) return;
  // The shell may hand the address on through COM.
  const ComApartment apartment;
  ShellExecuteW(nullptr, L"open", wide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace torvane::win32
