// SPDX-License-Identifier: MIT
#include "app/qt/window_thread.h"

#include <QMetaObject>
#include <QThread>

namespace torvane::app {

// Lives on the stack of the thread waiting in run(); done is written and read only under mutex_.
struct WindowThread::Task {
  const std::function<void()>* update;
  bool done = false;
};

// Opened once from the window's thread; outlives the wait that made it.
struct WindowThread::Gate {
  std::mutex mutex;
  std::condition_variable opened_cv;
  bool opened = false;

  // The waiter checks the flag under the same mutex, so an open() that comes before the wait is
  // not lost.
  void open() {
    {
      std::lock_guard lock(mutex);
      opened = true;
    }
    opened_cv.notify_all();
  }
};

WindowThread::WindowThread(QObject* parent) : QObject(parent) {}

WindowThread::~WindowThread() { close(); }

bool WindowThread::on_window_thread() const { return QThread::currentThread() == thread(); }

void WindowThread::run(const std::function<void()>& update) {
  // Running inline here avoids queuing work that this same thread would have to drain while it
  // waits, which would never finish.
  if (on_window_thread()) {
    update();
    return;
  }
  Task task{&update};
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    queue_.push_back(Entry{.waiting = &task, .posted = {}});
  }
  // Each queued entry gets its own drain call; a drain that finds the queue already emptied just
  // returns.
  QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
  std::unique_lock lock(mutex_);
  // Wakes either when drain marked this task done or when close() released every waiter.
  done_.wait(lock, [&] { return task.done || closed_; });
  // A closed runner may still hold the task; it lives on this stack, so take it out.
  std::erase_if(queue_, [&](const Entry& entry) { return entry.waiting == &task; });
}

void WindowThread::post(std::function<void()> update) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    queue_.push_back(Entry{.waiting = nullptr, .posted = std::move(update)});
  }
  QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
}

// Takes one entry at a time and runs it with mutex_ released, so an update may itself call post();
// close() stops the loop between entries.
void WindowThread::drain() {
  for (;;) {
    Entry entry;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty() || closed_) return;
      entry = std::move(queue_.front());
      queue_.pop_front();
    }
    if (entry.waiting == nullptr) {
      entry.posted();
      continue;
    }
    Task* task = entry.waiting;
    (*task->update)();
    {
      std::lock_guard lock(mutex_);
      task->done = true;
    }
    done_.notify_all();
  }
}

// The gate is listed in gates_ before start runs, so a close() at any point opens it and the wait
// below ends.
void WindowThread::run_until_done(const std::function<void(std::function<void()> done)>& start) {
  auto gate = std::make_shared<Gate>();
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    gates_.push_back(gate);
  }
  // The done callback holds its own reference to the gate, so the window can still call it after
  // this function has returned.
  run([&] { start([gate] { gate->open(); }); });
  {
    std::unique_lock lock(gate->mutex);
    gate->opened_cv.wait(lock, [&] { return gate->opened; });
  }
  std::lock_guard lock(mutex_);
  std::erase(gates_, gate);
}

// Posted entries are taken out and freed here, while waiting entries stay for their owners to
// remove in run().
void WindowThread::close() {
  std::vector<std::shared_ptr<Gate>> gates;
  std::deque<Entry> dropped;  // freed outside the lock: a posted update may own anything
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    gates.swap(gates_);
    for (Entry& entry : queue_) {
      if (entry.waiting == nullptr) dropped.push_back(std::move(entry));
    }
    std::erase_if(queue_, [](const Entry& entry) { return entry.waiting == nullptr; });
  }
  // Wakes every run() caller; each sees closed_ and returns.
  done_.notify_all();
  for (const auto& gate : gates) gate->open();
}

}  // namespace torvane::app
