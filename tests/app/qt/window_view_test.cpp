// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/qt/main_window.h"
#include "app/qt/window_thread.h"
#include "app/qt/window_view.h"
#include "runtime/pending_events.h"
#include "tests/app/qt/app_test_support.h"

namespace torvane::testing {
namespace {

// Stands in for the desktop's web browser.
class FakeBrowser : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;
  bool on_window_thread = false;

 public slots:
  void open(const QUrl& url) {
    opened.append(url);
    on_window_thread = QThread::currentThread() == qApp->thread();
  }
};

class WindowViewTest : public ::testing::Test, public ShownWindow {};

QMessageBox* open_message_box() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box != nullptr && box->isVisible()) return box;
  }
  return nullptr;
}

TEST_F(WindowViewTest, WorkerGroupsLandWholeWhileCommandsWalkTheRows) {
  constexpr int kRows = 300;
  std::thread worker([&] {
    for (int row = 0; row < kRows; ++row) {
      // One group per row: a reader on the window's thread sees it complete or not at all.
      view.run_in_window([&] {
        const int added = view.append_row(std::to_string(row + 1));
        for (int column = 1; column < 9; ++column) view.set_cell(added, column, "x");
        view.set_check_state(added, 1);
      });
    }
  });
  int walks = 0;
  bool whole = true;
  EXPECT_TRUE(wait_until([&] {
    view.run_in_window([&] {
      for (int row = 0; row < view.row_count(); ++row) {
        whole = whole && view.cell(row, 8) == "x" && view.check_state(row) == 1;
      }
    });
    ++walks;
    return view.row_count() == kRows;
  }));
  worker.join();
  EXPECT_TRUE(whole);
  EXPECT_GT(walks, 1);
  EXPECT_EQ(view.cell(kRows - 1, 0), std::to_string(kRows));
  // Repaints held while the worker wrote come back once it stops.
  EXPECT_TRUE(wait_until([&] { return window.result_list()->updatesEnabled(); }, 2000));
}

TEST_F(WindowViewTest, CallsFromAWorkerWaitUntilTheWindowHasCarriedThemOut) {
  std::atomic<int> rows_seen{-1};
  std::thread worker([&] {
    view.set_status_text(1, gbk("软件版本：1.0 检查更新中"));
    view.set_address_box_enabled(true);
    view.append_row("1");
    view.set_cell(0, 2, "42");
    rows_seen = view.row_count();
  });
  EXPECT_TRUE(wait_until([&] { return rows_seen.load() >= 0; }, 5000));
  worker.join();
  EXPECT_EQ(rows_seen.load(), 1);
  EXPECT_EQ(window.status_part(1)->text(), utf8("软件版本：1.0 检查更新中"));
  EXPECT_TRUE(window.address_box()->isEnabled());
  EXPECT_EQ(window.result_list()->item(0, 2)->text(), utf8("42"));
}

TEST_F(WindowViewTest, MessageBoxHasNoOwnerLeavesTheWindowUsableAndHoldsTheCaller) {
  std::atomic<bool> returned{false};
  std::thread startup([&] {
    view.show_message_box(gbk("软件有更新！请点击确定后打开下载地址"), gbk("更新提示"));
    returned = true;
  });
  QMessageBox* box = nullptr;
  ASSERT_TRUE(wait_until([&] { return (box = open_message_box()) != nullptr; }, 5000));
  EXPECT_EQ(box->windowTitle(), utf8("更新提示"));
  EXPECT_EQ(box->text(), utf8("软件有更新！请点击确定后打开下载地址"));
  EXPECT_EQ(box->parentWidget(), nullptr);
  // The text asks for "确定"; the button says so.
  EXPECT_EQ(box->button(QMessageBox::Ok)->text(), utf8("确定"));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(window.isEnabled());
  EXPECT_FALSE(returned.load());

  // The window still takes commands while the box is open.
  view.append_row("1");
  EXPECT_EQ(view.row_count(), 1);

  box->button(QMessageBox::Ok)->click();
  EXPECT_TRUE(wait_until([&] { return returned.load(); }, 5000));
  startup.join();
}

TEST_F(WindowViewTest, MessageBoxWithoutTitleUsesTheDefaultOne) {
  std::thread startup([&] { view.show_message_box(gbk("软件已经被查水表，停止使用"), ""); });
  QMessageBox* box = nullptr;
  ASSERT_TRUE(wait_until([&] { return (box = open_message_box()) != nullptr; }, 5000));
  EXPECT_EQ(box->windowTitle(), utf8("信息："));
  box->button(QMessageBox::Ok)->click();
  startup.join();
}

TEST_F(WindowViewTest, ClosingReleasesEveryWaitingThread) {
  std::thread waiting_box([&] { view.show_message_box("a", "b"); });
  ASSERT_TRUE(wait_until([] { return open_message_box() != nullptr; }, 5000));
  window_thread.close();
  waiting_box.join();
  // Once closed, calls from workers return without touching the window.
  std::thread late([&] { view.append_row("1"); });
  late.join();
  EXPECT_EQ(window.result_list()->rowCount(), 0);
  delete open_message_box();
}

// Spins on the calling thread without running its events, as a window thread busy with something
// else would; true once `done` holds.
bool holds_without_events(const std::atomic<bool>& done) {
  for (int tries = 0; tries < 5000 && !done; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done;
}

TEST_F(WindowViewTest, PostsReturnAtOnceAndRunLaterOnTheWindowThreadInPostingOrder) {
  constexpr int kPosts = 500;
  std::vector<int> ran;  // window thread only
  bool all_on_window_thread = true;
  std::atomic<bool> posted_all = false;
  std::thread worker([&] {
    for (int post = 0; post < kPosts; ++post) {
      view.post_to_window([&, post] {
        all_on_window_thread = all_on_window_thread && QThread::currentThread() == qApp->thread();
        ran.push_back(post);
      });
    }
    posted_all = true;
  });
  EXPECT_TRUE(holds_without_events(posted_all)) << "a post waited for the busy window thread";
  EXPECT_TRUE(wait_until([&] { return posted_all.load(); }));
  worker.join();
  EXPECT_TRUE(ran.empty()) << "posts ran before the window thread ran its events";

  // From the window's own thread too, a post only queues behind the ones before it.
  view.post_to_window([&] { ran.push_back(kPosts); });
  EXPECT_EQ(ran.size(), 0u);
  ASSERT_TRUE(wait_until([&] { return ran.size() == kPosts + 1; }));
  for (int post = 0; post <= kPosts; ++post) ASSERT_EQ(ran[static_cast<std::size_t>(post)], post);
  EXPECT_TRUE(all_on_window_thread);
}

TEST_F(WindowViewTest, PostsQueuedWhenTheWindowClosesAreFreedUnrun) {
  // Each update owns a share of the token; a freed update lets its share go.
  auto token = std::make_shared<int>(0);
  std::atomic<int> runs = 0;
  std::thread worker([&, share = std::weak_ptr<int>(token)] {
    for (int post = 0; post < 50; ++post) {
      view.post_to_window([&runs, held = share.lock()] { ++runs; });
    }
  });
  worker.join();
  EXPECT_EQ(token.use_count(), 51);
  window_thread.close();
  EXPECT_EQ(token.use_count(), 1) << "queued posts are freed when the window closes";
  std::thread late([&] { view.post_to_window([&runs, held = token] { ++runs; }); });
  late.join();
  EXPECT_EQ(token.use_count(), 1) << "a post to a closed window is freed at once";
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 0);
}

TEST_F(WindowViewTest, BrowserOpensTheAddressFromTheWindowThread) {
  FakeBrowser browser;
  QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
  std::thread startup([&] {
    view.open_in_browser("http://127.0.0.1:18080/download.html");
    view.open_in_browser("");  // nothing to open
  });
  EXPECT_TRUE(wait_until([&] { return !browser.opened.isEmpty(); }, 5000));
  startup.join();
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  ASSERT_EQ(browser.opened.size(), 1);
  EXPECT_EQ(browser.opened[0], QUrl(QStringLiteral("http://127.0.0.1:18080/download.html")));
  EXPECT_TRUE(browser.on_window_thread);
}

TEST_F(WindowViewTest, PendingEventsHookRunsOnlyOnTheWindowThread) {
  bool ran = false;
  QMetaObject::invokeMethod(
      &window, [&] { ran = true; }, Qt::QueuedConnection);
  std::thread worker([] { runtime::process_pending_events(); });
  worker.join();
  EXPECT_FALSE(ran);
  runtime::process_pending_events();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace torvane::testing

#include "window_view_test.moc"
