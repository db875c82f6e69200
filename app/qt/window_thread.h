// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace torvane::app {

// Carries work from any thread onto the thread this object lives on (the window's) and waits for
// it. The hand-over uses std::mutex and std::condition_variable rather than a blocking queued
// connection so ThreadSanitizer sees every hand-over (Qt's own locks are not instrumented).
class WindowThread : public QObject {
  Q_OBJECT

 public:
  explicit WindowThread(QObject* parent = nullptr);
  ~WindowThread() override;

  // Runs `update` on the window's thread as one update and returns when it has run. On the
  // window's thread it runs at once. After close() it returns without running.
  void run(const std::function<void()>& update);

  // Queues `update` to run on the window's thread after everything queued before it, and returns
  // at once, also on the window's thread. After close() it is dropped and freed without running.
  void post(std::function<void()> update);

  // Calls `start` on the window's thread with a callback that the window calls once when the
  // user is done (a message box closed); returns after that call, or once close() was called.
  void run_until_done(const std::function<void(std::function<void()> done)>& start);

  // Drops waiting, posted and future work and releases every waiting thread, so the window can go
  // away while workers still run.
  void close();

  bool on_window_thread() const;

 private:
  struct Task;
  struct Gate;
  // One queued piece of work: a waiting caller's task, or a posted update the queue owns.
  struct Entry {
    Task* waiting = nullptr;
    std::function<void()> posted;
  };

  // Invoked by name, so the queued call is built and freed inside Qt alone.
  Q_INVOKABLE void drain();

  std::mutex mutex_;
  std::condition_variable done_;
  std::deque<Entry> queue_;
  std::vector<std::shared_ptr<Gate>> gates_;
  bool closed_ = false;
};

}  // namespace torvane::app
