// SPDX-License-Identifier: MIT
// The account page: its controls, the view the shell writes through, and signing in from the
// running window, after which the demo platform's paid course parses and downloads.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/download_texts.h"
#include "app/shell/window_texts.h"
#include "http/cookie_vault.h"
#include "tests/app/qt/app_test_support.h"
#include "tests/support/firefox_cookie_db.h"
#include "tests/support/saved_lessons.h"
#include "tools/demo_courses.h"
#include "tools/demo_video_bytes.h"

namespace torvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kAccountPage = 2;

QStringList choice_items(const QComboBox* choice) {
  QStringList items;
  for (int index = 0; index < choice->count(); ++index) items << choice->itemText(index);
  return items;
}

class AccountPageTest : public ::testing::Test, public ShownWindow {
 protected:
  QTabWidget* tabs() { return window.findChild<QTabWidget*>(utf8("选择夹1")); }
  const app::AccountPage& page() { return window.account_page(); }
};

TEST_F(AccountPageTest, PageComesThirdAndShowsOnlyWhileItIsTheCurrentOne) {
  ASSERT_NE(tabs(), nullptr);
  ASSERT_EQ(tabs()->count(), 3);
  EXPECT_EQ(tabs()->tabText(0), utf8("批量解析"));
  EXPECT_EQ(tabs()->tabText(1), utf8("下载"));
  EXPECT_EQ(tabs()->tabText(kAccountPage), utf8("账号"));
  EXPECT_EQ(tabs()->currentIndex(), 0);
  EXPECT_FALSE(page().paste_box->isVisible());

  QTabBar* bar = tabs()->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(kAccountPage).center());
  EXPECT_EQ(tabs()->currentIndex(), kAccountPage);
  EXPECT_TRUE(page().paste_box->isVisible());
  EXPECT_FALSE(window.result_list()->isVisible());
  EXPECT_FALSE(window.download_page().task_list->isVisible());
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_FALSE(page().paste_box->isVisible());
  EXPECT_TRUE(window.download_page().task_list->isVisible());
}

TEST_F(AccountPageTest, ControlsStandWhereTheyBelongWithTheirTexts) {
  struct Control {
    const char* name;
    QRect geometry;  // in the client area
    const char* text;
    bool enabled;
  };
  // Places count from the tab control's corner (0, 48), as the download page's do. Before the
  // shell shows the sign-in, nothing is signed in and no Firefox profile is known.
  const Control controls[] = {
      {"标签_状态", {9, 80, 48, 20}, "状态", true},
      {"标签_登录状态", {57, 78, 330, 28}, "未登录", true},
      {"按钮_退出登录", {393, 76, 88, 26}, "退出登录", false},
      {"标签_Firefox", {9, 111, 48, 20}, "Firefox", true},
      {"组合框_Firefox配置", {57, 108, 200, 24}, "", true},
      {"按钮_从Firefox读取", {263, 107, 124, 26}, "从 Firefox 读取", false},
      {"按钮_导入cookies", {57, 138, 140, 26}, "导入 cookies.txt", true},
      {"标签_粘贴", {9, 173, 48, 20}, "粘贴", true},
      {"编辑框_粘贴", {57, 170, 424, 88}, "", true},
      {"按钮_登录", {393, 262, 88, 26}, "登录", true},
      {"标签_账号消息", {9, 266, 378, 20}, "", true},
      {"标签_Chrome说明", {9, 294, 472, 48}, app::window_texts::kChromeEdgeNote, true},
  };
  tabs()->setCurrentIndex(kAccountPage);
  const QWidget* client = window.centralWidget();
  for (const Control& control : controls) {
    SCOPED_TRACE(control.name);
    auto* widget = window.findChild<QWidget*>(utf8(control.name));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(QRect(widget->mapTo(client, QPoint(0, 0)), widget->size()), control.geometry);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(widget->isEnabled(), control.enabled);
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(widget)) shown = label->text();
    if (auto* button = qobject_cast<QPushButton*>(widget)) shown = button->text();
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) shown = box->toPlainText();
    if (auto* choice = qobject_cast<QComboBox*>(widget)) shown = choice->currentText();
    EXPECT_EQ(shown, utf8(control.text));
  }
  EXPECT_TRUE(page().chrome_edge_note->wordWrap());
  EXPECT_FALSE(page().firefox_choice->isEditable());
}

// Each showing replaces what the page showed before: the profile list is filled anew with its
// first entry chosen, and the buttons follow the sign-in and the list.
TEST_F(AccountPageTest, EachShowingReplacesTheStateMessageAndProfiles) {
  const app::AccountTexts shown[] = {
      {"已登录：2 个 cookie", "已登录", true, {"default-release", "work"}},
      {"已登录：1 个 cookie", "", true, {"work"}},
      {"未登录", "已退出登录", false, {}},
      {"未登录", "无法读取已保存的登录", false, {"默认", "工作"}},
  };
  for (const app::AccountTexts& texts : shown) {
    SCOPED_TRACE(texts.state + " / " + texts.message);
    page().firefox_choice->setCurrentIndex(page().firefox_choice->count() - 1);
    account_view.show_account(texts);
    EXPECT_EQ(page().state->text(), QString::fromStdString(texts.state));
    EXPECT_EQ(page().message->text(), QString::fromStdString(texts.message));
    EXPECT_EQ(page().sign_out_button->isEnabled(), texts.signed_in);
    QStringList profiles;
    for (const std::string& profile : texts.firefox_profiles) {
      profiles << QString::fromStdString(profile);
    }
    EXPECT_EQ(choice_items(page().firefox_choice), profiles);
    EXPECT_EQ(page().firefox_choice->currentIndex(), profiles.isEmpty() ? -1 : 0);
    EXPECT_EQ(page().firefox_button->isEnabled(), !profiles.isEmpty());
  }
}

TEST_F(AccountPageTest, ClearingThePasteBoxLeavesNothingToUndo) {
  tabs()->setCurrentIndex(kAccountPage);
  QTest::keyClicks(page().paste_box, utf8("demo_session=paid-6000601"));
  ASSERT_TRUE(page().paste_box->document()->isUndoAvailable());
  account_view.clear_pasted_text();
  EXPECT_TRUE(page().paste_box->toPlainText().isEmpty());
  EXPECT_FALSE(page().paste_box->document()->isUndoAvailable());
}

// A running window whose sign-in is kept in a folder of the test's own, with the Firefox
// profiles of a folder of its own too.
class SignInWindowTest : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kVideoSize = 64 * 1024;

  void SetUp() override { ASSERT_TRUE(scratch_.isValid()); }

  fs::path scratch() const { return fs::path(scratch_.path().toStdString()); }
  fs::path vault_folder() const { return scratch() / "vault"; }
  fs::path store_file() const { return http::CookieVault(vault_folder()).file(); }
  fs::path firefox_root() const { return scratch() / "firefox"; }
  fs::path download_folder() const { return scratch() / "downloads"; }

  void start() {
    tools::DemoPlatformOptions options;
    options.video_size = kVideoSize;
    app::SignInPlaces places;
    places.vault_folder = vault_folder();
    places.firefox_roots = {firefox_root()};
    running_ = std::make_unique<RunningShell>(std::move(options), std::move(places));
    window().tabs()->setCurrentIndex(kAccountPage);
  }

  app::MainWindow& window() { return running_->window(); }
  const app::AccountPage& page() { return window().account_page(); }
  QString state() { return page().state->text(); }
  bool signed_in() { return state().startsWith(utf8("已登录")); }

  // As a user does it: typed into the paste box, then "登录".
  void paste_and_sign_in(const char* text) {
    QTest::keyClicks(page().paste_box, utf8(text));
    QTest::mouseClick(page().paste_sign_in_button, Qt::LeftButton);
  }

  // Parses a course of the demo platform and waits until the status line says `ended`.
  void parse(std::string_view course_id, const char* ended) {
    window().address_box()->setText(
        QString::fromStdString(running_->platform().course_page_url(course_id)));
    window().parse_button()->click();
    const text::Text end = gbk(ended);
    EXPECT_TRUE(wait_until([&] { return running_->view().status_text(0).ends_with(end); }))
        << running_->view().status_text(0);
    // The window's thread runs its events meanwhile: a worker may still write to the window.
    EXPECT_TRUE(wait_until([&] { return running_->shell().parse_workers().idle(); }));
  }

  QTemporaryDir scratch_;
  std::unique_ptr<RunningShell> running_;
};

std::vector<tools::DemoLesson> lessons_of(std::string_view course_id) {
  std::vector<tools::DemoLesson> lessons;
  const auto course = tools::DemoCourse::find(course_id);
  EXPECT_TRUE(course.has_value()) << course_id;
  if (!course) return lessons;
  for (const auto& chapter : course->chapters()) {
    lessons.insert(lessons.end(), chapter.lessons.begin(), chapter.lessons.end());
  }
  return lessons;
}

TEST_F(SignInWindowTest, APastedSessionOpensThePaidCoursesAddressesAndVideos) {
  start();
  EXPECT_EQ(state(), utf8("未登录"));
  paste_and_sign_in("demo_session=paid-6000601");
  EXPECT_TRUE(signed_in()) << state().toStdString();
  EXPECT_TRUE(page().paste_box->toPlainText().isEmpty());
  EXPECT_TRUE(page().sign_out_button->isEnabled());
  EXPECT_TRUE(fs::exists(store_file()));

  parse(tools::kPaidCourseId, "全部解析完成");
  const std::vector<tools::DemoLesson> lessons = lessons_of(tools::kPaidCourseId);
  const QTableWidget* list = window().result_list();
  ASSERT_EQ(list->rowCount(), static_cast<int>(lessons.size()));
  for (int row = 0; row < list->rowCount(); ++row) {
    SCOPED_TRACE(row);
    const tools::DemoLesson& lesson = lessons[static_cast<std::size_t>(row)];
    for (int kind = 0; kind < tools::kVideoKindCount; ++kind) {
      const QString address = list->item(row, 3 + kind)->text();
      EXPECT_EQ(address.isEmpty(), !lesson.has_video[static_cast<std::size_t>(kind)]) << kind;
    }
  }

  // The first lesson, at the quality the page offers first, byte for byte.
  window().download_page().folder_box->setText(QString::fromStdString(download_folder().string()));
  window().result_list()->selectRow(0);
  trigger_action(&window(), "下载选中");
  running_->shell().downloads().wait_idle();
  const text::Text saved = gbk("软件提示：") + app::run_summary_line({.saved = 1});
  EXPECT_TRUE(wait_until([&] { return running_->view().status_text(0) == saved; }))
      << running_->view().status_text(0);
  QTableWidget* tasks = window().download_page().task_list;
  ASSERT_EQ(tasks->rowCount(), 1);
  const std::string kind = video_kind_of_quality(tasks->item(0, 1)->text().toStdString());
  ASSERT_FALSE(kind.empty());
  const fs::path file = saved_lesson_file(download_folder() / std::string(tools::kPaidCourseId), 0,
                                          kind.substr(0, 3));
  ASSERT_FALSE(file.empty());
  const std::string expected = tools::demo_video_bytes(
      tools::demo_video_seed(tools::kPaidCourseId, lessons[0].id, kind), 0, kVideoSize);
  EXPECT_TRUE(file_bytes(file) == expected) << "bytes differ";
}

TEST_F(SignInWindowTest, SignedOutThePaidCourseAsksForASignInOnTheAccountPage) {
  start();
  parse(tools::kPaidCourseId, "本课程的视频地址需要登录：请在“账号”页登录");
  EXPECT_EQ(window().result_list()->rowCount(),
            static_cast<int>(lessons_of(tools::kPaidCourseId).size()));
  EXPECT_EQ(state(), utf8("未登录"));
}

TEST_F(SignInWindowTest, SignOutForgetsTheStoredSession) {
  http::StoredCookie session;
  session.domain = "127.0.0.1";
  session.name = "demo_session";
  session.value = "paid-6000601";
  ASSERT_TRUE(http::CookieVault(vault_folder()).save({session}).ok());
  start();
  EXPECT_TRUE(signed_in()) << state().toStdString();
  ASSERT_TRUE(page().sign_out_button->isEnabled());

  QTest::mouseClick(page().sign_out_button, Qt::LeftButton);
  EXPECT_EQ(state(), utf8("未登录"));
  EXPECT_FALSE(page().sign_out_button->isEnabled());
  EXPECT_FALSE(fs::exists(store_file()));
}

TEST_F(SignInWindowTest, ADamagedStoreIsShownAsSignedOutWithTheReason) {
  fs::create_directories(vault_folder());
  std::ofstream(store_file(), std::ios::binary) << "\x01\xff not a cookie line\ngarbage\n";
  start();
  EXPECT_EQ(state(), utf8("未登录"));
  EXPECT_FALSE(page().message->text().isEmpty());
  EXPECT_FALSE(page().sign_out_button->isEnabled());
  // The window goes on working: a new sign-in replaces the damaged store.
  paste_and_sign_in("demo_session=paid-6000601");
  EXPECT_TRUE(signed_in()) << state().toStdString();
}

TEST_F(SignInWindowTest, ImportReadsTheChosenFileAndACancelledChoiceChangesNothing) {
  const fs::path cookies = scratch() / "demo-cookies.txt";
  std::ofstream(cookies, std::ios::binary)
      << "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tdemo_session\tpaid-6000601\n";
  start();
  int asked = 0;
  QString chosen;
  running_->shell().account_buttons().choose_file = [&](QWidget* parent) {
    EXPECT_EQ(parent, &window());
    ++asked;
    return chosen;
  };

  QTest::mouseClick(page().import_button, Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(state(), utf8("未登录"));
  EXPECT_FALSE(fs::exists(store_file()));

  chosen = QString::fromStdString(cookies.string());
  QTest::mouseClick(page().import_button, Qt::LeftButton);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(signed_in()) << state().toStdString();
  EXPECT_TRUE(fs::exists(store_file()));
}

// The profile chosen in the list is the one read, not the default one listed first.
TEST_F(SignInWindowTest, FirefoxButtonReadsTheChosenProfile) {
  if (const std::string reason = test::sqlite_skip_reason(); !reason.empty()) {
    GTEST_SKIP() << reason;
  }
  fs::create_directories(firefox_root() / "empty");
  std::ofstream(firefox_root() / "profiles.ini")
      << "[Profile0]\nName=default-release\nIsRelative=1\nPath=empty\nDefault=1\n\n"
         "[Profile1]\nName=paid\nIsRelative=1\nPath=paid\n";
  const std::int64_t expiry = (http::unix_now() + 3600) * 1000;
  ASSERT_EQ(test::write_firefox_cookies(
                firefox_root() / "paid", 16,
                {{"demo_session", "paid-6000601", "127.0.0.1", "/", expiry, false, true, 1, ""}}),
            "");
  start();
  ASSERT_EQ(page().firefox_choice->count(), 2);
  EXPECT_TRUE(page().firefox_choice->itemText(1).contains(utf8("paid")))
      << page().firefox_choice->itemText(1).toStdString();
  ASSERT_TRUE(page().firefox_button->isEnabled());

  page().firefox_choice->setCurrentIndex(1);
  QTest::mouseClick(page().firefox_button, Qt::LeftButton);
  EXPECT_TRUE(signed_in()) << state().toStdString() << " / "
                           << page().message->text().toStdString();
  EXPECT_TRUE(fs::exists(store_file()));
}

}  // namespace
}  // namespace torvane::testing
