// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "app/win32/browser_address.h"
#include "tests/app/win32/window_test_support.h"

namespace torvane::testing {
namespace {

// The core's calls behave alike from the window's thread and from a worker, which the window
// serves while its messages run.
class WindowViewTest : public ::testing::TestWithParam<bool> {
 protected:
  void on_caller(const std::function<void(win32::WindowView&)>& calls) {
    win32::WindowView& view = running.view();
    if (!GetParam()) {
      calls(view);
      return;
    }
    std::atomic<bool> done = false;
    std::thread worker([&] {
      calls(view);
      done = true;
    });
    EXPECT_TRUE(wait_until([&] { return done.load(); }));
    worker.join();
  }

  TestShell running;
};

TEST_P(WindowViewTest, RowsCellsAndCheckStates) {
  on_caller([](win32::WindowView& view) {
    EXPECT_EQ(view.append_row("1"), 0);
    EXPECT_EQ(view.append_row("2"), 1);
    EXPECT_EQ(view.row_count(), 2);
    EXPECT_EQ(view.check_state(1), 0) << "new rows are unchecked";
    view.set_cell(1, 1, gbk("第二课"));
    view.set_cell(1, 8, std::string(3000, 'a'));
    EXPECT_EQ(view.cell(1, 0), "2");
    EXPECT_EQ(view.cell(1, 1), gbk("第二课"));
    EXPECT_EQ(view.cell(1, 8), std::string(3000, 'a')) << "long addresses read back whole";
    view.set_check_state(0, 1);
    EXPECT_EQ(view.check_state(0), 1);
    view.set_check_state(0, 0);
    EXPECT_EQ(view.check_state(0), 0);
    // Places that do not exist read as empty text or -1, and writes to them change nothing.
    for (const auto& [row, column] : {std::pair{-1, 0}, {2, 0}, {0, 9}, {0, -1}}) {
      view.set_cell(row, column, "x");
      EXPECT_EQ(view.cell(row, column), "");
    }
    EXPECT_EQ(view.check_state(-1), -1);
    EXPECT_EQ(view.check_state(2), -1);
    EXPECT_EQ(view.current_row(), -1);
    view.delete_all_rows();
    EXPECT_EQ(view.row_count(), 0);
  });
}

TEST_P(WindowViewTest, StatusPartsHintsAndAddressBox) {
  on_caller([](win32::WindowView& view) {
    course::show_hint(view, "");
    EXPECT_EQ(view.status_text(0), gbk("软件提示："));
    course::show_hint(view, gbk("正在解析，请稍等"));
    EXPECT_EQ(view.status_text(0), gbk("软件提示：正在解析，请稍等"));
    EXPECT_EQ(view.status_text(1), gbk("软件版本：1.0 最新版本")) << "a hint leaves part 1";
    view.set_status_text(1, gbk("软件版本：1.0 检查更新中"));
    EXPECT_EQ(view.status_text(1), gbk("软件版本：1.0 检查更新中"));
    EXPECT_EQ(view.status_text(2), "");
    view.set_address_box_enabled(true);
  });
  EXPECT_TRUE(IsWindowEnabled(running.window().address_box()));
}

// How often the list asked for a row's texts or check box to draw it, seen by a hook on the
// window's thread.
int row_one_drawn = 0;

LRESULT CALLBACK count_row_one_requests(int code, WPARAM wparam, LPARAM lparam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lparam);
  if (code == HC_ACTION && call->message == WM_NOTIFY) {
    const auto* request = reinterpret_cast<const NMLVDISPINFOW*>(call->lParam);
    if (request->hdr.code == LVN_GETDISPINFOW && request->item.iItem == 1) ++row_one_drawn;
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// The list control draws from rows it does not hold, so each change must make it draw the row
// again: a change to a row in sight has the row drawn anew.
TEST_P(WindowViewTest, ARowChangedInSightIsDrawnAgain) {
  running.window().show_centred();
  HWND list = running.window().result_list().hwnd();
  on_caller([](win32::WindowView& view) {
    for (int row = 0; row < 40; ++row) view.append_row(std::to_string(row + 1));
  });
  // The control hears of new rows a little later, when many arrive together.
  ASSERT_TRUE(wait_until([&] { return ListView_GetItemCount(list) == 40; }, 2000));
  HHOOK hook =
      SetWindowsHookExW(WH_CALLWNDPROC, &count_row_one_requests, nullptr, GetCurrentThreadId());
  const struct {
    const char* change;
    std::function<void(win32::WindowView&)> call;
  } cases[] = {
      {"cell", [](win32::WindowView& view) { view.set_cell(1, 3, "http://v/1.flv"); }},
      {"check box", [](win32::WindowView& view) { view.set_check_state(1, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    UpdateWindow(list);
    row_one_drawn = 0;
    on_caller(c.call);
    UpdateWindow(list);
    EXPECT_GT(row_one_drawn, 0);
  }
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(running.view().cell(1, 3), "http://v/1.flv");
  EXPECT_EQ(running.view().check_state(1), 1);
}

// A worker's call waits for the window to run it; a window destroyed before it could does not
// keep the worker waiting.
TEST(WindowViewHandOverTest, ACallToAWindowDestroyedMeanwhileReturns) {
  TestShell running;  // common controls ready, and the window class registered
  win32::MainWindow window(GetModuleHandleW(nullptr));
  win32::WindowView view(window);
  std::atomic<bool> returned = false;
  std::thread worker([&] {
    view.set_status_text(0, "x");
    returned = true;
  });
  // The call is queued, not run: this thread does not look at its messages meanwhile.
  Sleep(100);
  EXPECT_FALSE(returned.load());
  DestroyWindow(window.hwnd());
  const ULONGLONG start = GetTickCount64();
  while (!returned.load() && GetTickCount64() - start < 5000) Sleep(10);
  EXPECT_TRUE(returned.load()) << "the worker still waits";
  worker.join();

  // Once the window is gone, a call changes nothing and leaves nothing in the caller's queue.
  bool left_in_queue = true;
  std::thread late_worker([&] {
    view.set_status_text(0, "y");
    MSG message;
    left_in_queue = PeekMessageW(&message, nullptr, win32::MainWindow::kRunMessage,
                                 win32::MainWindow::kRunMessage, PM_REMOVE) != FALSE;
  });
  late_worker.join();
  EXPECT_FALSE(left_in_queue);
}

// A worker's post returns while the window thread is busy elsewhere; the window runs the posts
// later on its own thread, in the order they were posted, a post from itself included.
TEST(WindowViewPostTest, PostsReturnAtOnceAndRunLaterOnTheWindowThreadInPostingOrder) {
  TestShell running;
  win32::MainWindow window(GetModuleHandleW(nullptr));
  win32::WindowView view(window);
  constexpr int kPosts = 500;
  std::vector<int> ran;  // window thread only
  bool all_on_window_thread = true;
  const DWORD window_thread = GetCurrentThreadId();
  std::atomic<bool> posted_all = false;
  std::thread worker([&] {
    for (int post = 0; post < kPosts; ++post) {
      view.post_to_window([&, post] {
        all_on_window_thread = all_on_window_thread && GetCurrentThreadId() == window_thread;
        ran.push_back(post);
      });
    }
    posted_all = true;
  });
  // This thread does not look at its messages meanwhile.
  const ULONGLONG start = GetTickCount64();
  while (!posted_all.load() && GetTickCount64() - start < 10000) Sleep(2);
  EXPECT_TRUE(posted_all.load()) << "a post waited for the busy window thread";
  EXPECT_TRUE(wait_until([&] { return posted_all.load(); }));
  worker.join();
  EXPECT_TRUE(ran.empty()) << "posts ran before the window thread ran its messages";

  view.post_to_window([&] { ran.push_back(kPosts); });
  EXPECT_TRUE(ran.empty()) << "a post from the window thread ran at once";
  ASSERT_TRUE(wait_until([&] { return ran.size() == kPosts + 1; }));
  for (int post = 0; post <= kPosts; ++post) ASSERT_EQ(ran[static_cast<std::size_t>(post)], post);
  EXPECT_TRUE(all_on_window_thread);
}

// Posts still queued when the view closes or its window is destroyed are freed and never run.
TEST(WindowViewPostTest, PostsQueuedWhenTheWindowGoesAreFreedUnrun) {
  struct Case {
    const char* name;
    void (*window_goes)(win32::MainWindow&, win32::WindowView&);
  };
  const Case cases[] = {
      {"view closed", [](win32::MainWindow&, win32::WindowView& view) { view.close(); }},
      {"window destroyed",
       [](win32::MainWindow& window, win32::WindowView&) { DestroyWindow(window.hwnd()); }},
  };
  TestShell running;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    win32::MainWindow window(GetModuleHandleW(nullptr));
    win32::WindowView view(window);
    // Each update owns a share of the token; a freed update lets its share go.
    auto token = std::make_shared<int>(0);
    std::atomic<int> runs = 0;
    std::thread worker([&] {
      for (int post = 0; post < 50; ++post) view.post_to_window([&runs, token] { ++runs; });
    });
    worker.join();
    EXPECT_EQ(token.use_count(), 51);
    test.window_goes(window, view);
    EXPECT_EQ(token.use_count(), 1) << "queued posts were not freed";
    // A later post finds the window gone and is freed at once.
    std::thread late([&] { view.post_to_window([&runs, token] { ++runs; }); });
    late.join();
    EXPECT_EQ(token.use_count(), 1) << "a post to a window that is gone was kept";
    EXPECT_FALSE(wait_until([&] { return runs.load() > 0; }, 200)) << "a dropped post ran";
  }
}

// A post still pending when its view goes, with its window or before it, is never run, and the
// window thread's messages go on being served. The view lives in storage that is overwritten
// once it has gone, so a message still pointing into it would not go unnoticed.
TEST(WindowViewPostTest, APostPendingWhenTheViewGoesIsDroppedWithIt) {
  TestShell running;
  for (const bool window_destroyed_first : {false, true}) {
    SCOPED_TRACE(window_destroyed_first ? "window destroyed, then its view"
                                        : "view gone, window still open");
    win32::MainWindow window(GetModuleHandleW(nullptr));
    alignas(win32::WindowView) std::byte storage[sizeof(win32::WindowView)];
    auto* view = new (storage) win32::WindowView(window);
    std::atomic<int> runs = 0;
    std::thread worker([&] { view->post_to_window([&runs] { ++runs; }); });
    worker.join();
    if (window_destroyed_first) DestroyWindow(window.hwnd());
    view->~WindowView();
    std::memset(storage, 0xA5, sizeof storage);
    EXPECT_FALSE(wait_until([&] { return runs.load() > 0; }, 200)) << "a post ran after its view";
    EXPECT_EQ(IsWindow(window.hwnd()) != FALSE, !window_destroyed_first);
  }
}

INSTANTIATE_TEST_SUITE_P(Callers, WindowViewTest, ::testing::Values(false, true),
                         [](const auto& test) {
                           return std::string(test.param ? "FromWorker" : "FromWindowThread");
                         });

TEST(WindowViewCloseTest, AfterCloseAWorkerNoLongerWaitsForTheWindow) {
  TestShell running;
  running.view().close();
  // Nobody runs the window's messages here; a worker's call must return all the same.
  std::thread worker([&] { running.view().set_status_text(0, "x"); });
  worker.join();
  EXPECT_EQ(running.view().status_text(0), gbk("软件提示："));
}

TEST(BrowserAddressTest, OnlyWebAddressesGoToTheBrowser) {
  struct Case {
    const char* address;
    bool opened;
  };
  const Case cases[] = {
      {"http://example.org/download", true},
      {"https://example.org/", true},
      {"HTTPS://EXAMPLE.ORG", true},
      {"", false},
      {"http://", false},
      {"file:///C:/Windows/notepad.exe", false},
      {"C:\\Windows\\System32\\calc.exe", false},
      {"calc", false},
      {"ftp://example.org/", false},
      {" http://example.org/", false},
      {"javascript:alert(1)", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win32::is_web_address(c.address), c.opened) << c.address;
  }
}

}  // namespace
}  // namespace torvane::testing
