// SPDX-License-Identifier: MIT
#include "app/qt/window_thread.h"

#include <QMetaObject>
#include <QThread>

namespace torvane::app {

struct WindowThread::Task {
  const std::function<void()>* update;
  bool done = false;
};

// Opened once from the window's thread; outlives the wait that made it.
struct WindowThread::Gate {
  std::mutex mutex;
  std::condition_variable opened_cv;
  bool opened = false;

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
  if (on_window_thread()) {
    update();
    return;
  }
  Task task{&update};
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    queue_.push_back(&task);
  }
  QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return task.done || closed_; });
  // A closed runner may still hold the task; it lives on this stack, so take it out.
  std::erase(queue_, &task);
}

void WindowThread::drain() {
  for (;;) {
    Task* task = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty() || closed_) return;
      task = queue_.front();
      queue_.pop_front();
    }
    (*task->update)();
    {
      std::lock_guard lock(mutex_);
      task->done = true;
    }
    done_.notify_all();
  }
}

void WindowThread::run_until_done(const std::function<void(std::function<void()> done)>& start) {
  auto gate = std::make_shared<Gate>();
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    gates_.push_back(gate);
  }
  run([&] { start([gate] { gate->open(); }); });
  {
    std::unique_lock lock(gate->mutex);
    gate->opened_cv.wait(lock, [&] { return gate->opened; });
  }
  std::lock_guard lock(mutex_);
  std::erase(gates_, gate);
}

void WindowThread::close() {
  std::vector<std::shared_ptr<Gate>> gates;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    gates.swap(gates_);
  }
  done_.notify_all();
  for (const auto& gate : gates) gate->open();
}

}  // namespace torvane::app
