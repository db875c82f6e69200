// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>

#include "app/shell/controls_view.h"
#include "app/win32/main_window.h"

namespace torvane::win32 {

// The Win32 main window's view (see ControlsView). A call from another thread is posted to the
// window as one message and runs inside the window procedure while the caller waits for it; on the
// window's own thread it runs at once, so the window thread never waits on itself.
class WindowView final : public app::ControlsView {
 public:
  // `window` lives on the calling thread, which becomes the window's thread.
  explicit WindowView(MainWindow& window);

  ~WindowView();
  WindowView(const WindowView&) = delete;
  WindowView& operator=(const WindowView&) = delete;

  // After this, calls from other threads return at once without touching the window, so the
  // window's thread can wait for workers while it keeps serving the calls already sent. Posted
  // updates not yet run are dropped.
  void close();
  bool on_window_thread() const { return GetCurrentThreadId() == window_thread_; }

  void run_in_window(const std::function<void()>& update) override;
  // Posted updates wait in the view's queue; one window message runs all that are there. The
  // message names no view: the window runs whichever view it has when the message arrives.
  void post_to_window(std::function<void()> update) override;

  // Shown on the calling thread with no owner, so the main window stays usable meanwhile.
  void show_message_box(const Text& message, const Text& title) override;
  // Web addresses (http, https) only; anything else is not handed to the shell.
  void open_in_browser(const Text& address) override;

 private:
  // Runs `update` here and now, with the list's changes passed on to its control once.
  void apply(const std::function<void()>& update);

  // Runs the posted updates queued so far, inside the window procedure.
  void run_posted();
  // Empties the queue; the updates are freed after the lock is let go.
  void drop_posted();

  MainWindow& window_;
  DWORD window_thread_;
  std::atomic<bool> closed_ = false;
  // A caller from another thread sleeps on these until the window has run its update. They
  // belong to the view, not to a call, so the window thread never touches a call's memory after
  // the caller may have gone on.
  SRWLOCK handed_over_lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE handed_over_ = CONDITION_VARIABLE_INIT;
  // Posted updates in posting order, and whether a message to run them is on its way.
  SRWLOCK posted_lock_ = SRWLOCK_INIT;
  std::deque<std::function<void()>> posted_;
  bool posted_message_sent_ = false;
};

}  // namespace torvane::win32
