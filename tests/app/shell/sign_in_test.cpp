// SPDX-License-Identifier: MIT
// The account page's commands, the kept sign-in, and a paid demo course parsed and downloaded
// from a window of plain containers with and without it.
#include "app/shell/sign_in.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/shell/parse_workers.h"
#include "app/shell/window_downloads.h"
#include "course/lesson_columns.h"
#include "http/cookie_vault.h"
#include "tests/app/shell/fake_window.h"
#include "tests/support/firefox_cookie_db.h"
#include "text/codepage.h"
#include "tools/demo_courses.h"
#include "tools/demo_pages.h"
#include "tools/demo_platform.h"
#include "tools/demo_sign_in.h"

namespace torvane::app {
namespace {

namespace fs = std::filesystem;
using text::Text;

constexpr std::string_view kSignedOut = "未登录";
constexpr std::string_view kNeedsSignIn = "软件提示：本课程的视频地址需要登录：请在“账号”页登录";
constexpr std::string_view kMayHaveExpired = "软件提示：登录可能已过期：请在“账号”页重新登录";
constexpr std::string_view kSession = "demo_session=paid-6000601";

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

course::Lesson lesson_with(std::string_view mp4_address) {
  course::Lesson lesson;
  lesson.number = 1;
  lesson.id = "1";
  lesson.videos.address(course::Quality::kMp4Shd) = Text(mp4_address);
  return lesson;
}

TEST(SignInHint, OnlyALessonListAnsweredWithoutAnyAddressAsksForASignIn) {
  const course::Lesson bare = lesson_with("");
  const course::Lesson with_address = lesson_with("http://v.example.com/1.mp4");
  const http::RequestOutcome kOk{http::RequestFailure::kNone, 200};
  struct Case {
    const char* what;
    std::vector<course::Lesson> outline;
    std::vector<http::RequestOutcome> answers;
    bool superseded = false;
    bool wants_sign_in = false;
  } cases[] = {
      {"every lesson answered bare", {bare, bare}, {kOk, kOk}, false, true},
      {"one lesson has an address", {bare, with_address}, {kOk, kOk}, false, false},
      {"a lesson request failed", {bare, bare}, {kOk, {http::RequestFailure::kNone, 500}}},
      {"a lesson could not be asked", {bare, bare}, {kOk, {http::RequestFailure::kNoResponse, 0}}},
      {"the run stopped before every lesson", {bare, bare}, {kOk}},
      {"no lessons at all", {}, {}},
      {"a newer parse took over", {bare}, {kOk}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    course::OutlineOutcome outcome;
    outcome.lessons = static_cast<int>(c.outline.size());
    outcome.outline = c.outline;
    outcome.lesson_outcomes = c.answers;
    outcome.superseded = c.superseded;
    for (const bool signed_in : {false, true}) {
      const std::optional<Text> hint = sign_in_hint(outcome, signed_in);
      ASSERT_EQ(hint.has_value(), c.wants_sign_in);
      if (hint) {
        EXPECT_EQ(
            text::gbk_to_utf8(*hint),
            (signed_in ? kMayHaveExpired : kNeedsSignIn).substr(std::string("软件提示：").size()));
      }
    }
  }
}

// A sign-in over a folder of the test's own, and a Firefox root beside it.
class SignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("torvane-sign-in-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_ / "firefox");
    places_ = SignInPlaces{folder_ / "Torvane", {folder_ / "firefox"}};
  }
  void TearDown() override {
    sign_in_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  SignIn& fresh_sign_in(std::string platform_host = "127.0.0.1:18080") {
    sign_in_.reset();
    sign_in_ = std::make_unique<SignIn>(window_, window_, places_,
                                        course::BuildSettings{"", std::move(platform_host)});
    sign_in_->load();
    return *sign_in_;
  }
  fs::path store_file() const { return http::CookieVault(*places_.vault_folder).file(); }

  fs::path folder_;
  SignInPlaces places_;
  FakeWindow window_;
  std::unique_ptr<SignIn> sign_in_;
};

TEST_F(SignInTest, APastedCookieHeaderSignsInForThePlatformHostAndIsKeptForTheNextStart) {
  SignIn& sign_in = fresh_sign_in();
  EXPECT_EQ(window_.account.state, kSignedOut);
  EXPECT_FALSE(window_.account.signed_in);
  EXPECT_EQ(sign_in.cookies(), nullptr);

  sign_in.sign_in_by_paste("Cookie: demo_session=paid-6000601; theme=dark");
  EXPECT_TRUE(window_.account.signed_in);
  EXPECT_EQ(window_.account.state, "已登录：2 个 cookie，属于 127.0.0.1；不带过期日期");
  EXPECT_EQ(window_.pasted_text_cleared, 1);
  ASSERT_NE(sign_in.cookies(), nullptr);
  EXPECT_EQ(sign_in.cookies()->jar_for("http://127.0.0.1:18080/x"),
            "demo_session=paid-6000601; theme=dark");
  // No value reaches the page's texts.
  EXPECT_EQ(window_.account.message.find("paid-6000601"), std::string::npos);
  ASSERT_TRUE(fs::exists(store_file()));

  window_.account = {};
  SignIn& next_start = fresh_sign_in();
  EXPECT_TRUE(window_.account.signed_in);
  ASSERT_NE(next_start.cookies(), nullptr);
  EXPECT_EQ(next_start.cookies()->cookies().size(), 2u);
}

TEST_F(SignInTest, TextThatHoldsNoCookieLeavesTheSignInAndThePasteBoxAsTheyWere) {
  SignIn& sign_in = fresh_sign_in();
  sign_in.sign_in_by_paste("Cookie: demo_session=paid-6000601");
  ASSERT_TRUE(window_.account.signed_in);
  const auto before = sign_in.cookies();

  for (const char* pasted : {"", "just some words", "curl -b cookies.txt http://a.example/"}) {
    SCOPED_TRACE(pasted);
    sign_in.sign_in_by_paste(pasted);
    EXPECT_TRUE(window_.account.signed_in);
    EXPECT_EQ(sign_in.cookies(), before);
    EXPECT_FALSE(window_.account.message.empty());
    EXPECT_EQ(window_.pasted_text_cleared, 1);  // the text stays for the user to mend
  }
}

TEST_F(SignInTest, ACookiesTxtFileSignsInWithItsUnexpiredCookiesOnly) {
  SignIn& sign_in = fresh_sign_in();
  const fs::path file = folder_ / "cookies.txt";
  write(file,
        "# Netscape HTTP Cookie File\n"
        ".example.com\tTRUE\t/\tFALSE\t4102444800\tsid\tlong\n"       // 2100-01-01
        "example.com\tFALSE\t/\tFALSE\t1000\told\tgone\n"             // long expired
        "video.example.net\tFALSE\t/\tTRUE\t4070908800\tv\tsoon\n");  // 2099-01-01
  sign_in.sign_in_from_file(file);
  EXPECT_EQ(window_.account.state,
            "已登录：2 个 cookie，属于 example.com、video.example.net；最早 2099-01-01 过期");
  EXPECT_EQ(sign_in.cookies()->jar_for("http://www.example.com/"), "sid=long");

  // Nothing but expired cookies, a malformed line, a missing file: the sign-in stays.
  write(file, "example.com\tFALSE\t/\tFALSE\t1000\told\tgone\n");
  sign_in.sign_in_from_file(file);
  write(file, "example.com\tFALSE\t/\n");
  const std::string before = window_.account.state;
  sign_in.sign_in_from_file(file);
  EXPECT_NE(window_.account.message.find("第 1 行"), std::string::npos) << window_.account.message;
  sign_in.sign_in_from_file(folder_ / "no such file.txt");
  EXPECT_EQ(window_.account.state, before);
  EXPECT_FALSE(window_.account.message.empty());
}

TEST_F(SignInTest, SigningOutForgetsTheKeptCookiesAndARunsLateCookiesStayForgotten) {
  SignIn& sign_in = fresh_sign_in();
  sign_in.sign_in_by_paste("demo_session=paid-6000601");
  const std::shared_ptr<http::CookieStore> jar = sign_in.cookies();
  ASSERT_NE(jar, nullptr);

  // What the platform sets while a run goes on is kept with the sign-in.
  jar->absorb("http://127.0.0.1:18080/outline", "lesson_token=t1");
  sign_in.keep(jar);
  window_.pump();
  EXPECT_NE(read(store_file()).find("lesson_token"), std::string::npos);
  EXPECT_EQ(window_.account.state, "已登录：2 个 cookie，属于 127.0.0.1；不带过期日期");

  sign_in.sign_out();
  EXPECT_EQ(window_.account.state, kSignedOut);
  EXPECT_FALSE(window_.account.signed_in);
  EXPECT_EQ(sign_in.cookies(), nullptr);
  EXPECT_FALSE(fs::exists(store_file()));

  // A run that began before the sign-out ends after it: nothing is stored again.
  jar->absorb("http://127.0.0.1:18080/outline", "lesson_token=t2");
  sign_in.keep(jar);
  EXPECT_FALSE(fs::exists(store_file()));
  fresh_sign_in();
  EXPECT_EQ(window_.account.state, kSignedOut);
}

TEST_F(SignInTest, ADamagedStoreIsReportedAndCountsAsSignedOut) {
  fs::create_directories(*places_.vault_folder);
  write(store_file(), std::string("\x01\x02 not a store \xFF", 17));
  SignIn& sign_in = fresh_sign_in();
  EXPECT_EQ(window_.account.state, kSignedOut);
  EXPECT_NE(window_.account.message.find("保存的登录无法读取"), std::string::npos);
  EXPECT_EQ(sign_in.cookies(), nullptr);

  // A new sign-in replaces it.
  sign_in.sign_in_by_paste("demo_session=paid-6000601");
  EXPECT_TRUE(window_.account.signed_in);
  fresh_sign_in();
  EXPECT_TRUE(window_.account.signed_in);
  EXPECT_TRUE(window_.account.message.empty());
}

TEST_F(SignInTest, FirefoxProfilesAreListedDefaultFirstAndGiveThePlatformsCookies) {
  if (const std::string reason = test::sqlite_skip_reason(); !reason.empty()) {
    GTEST_SKIP() << reason;
  }
  const fs::path root = folder_ / "firefox";
  fs::create_directories(root / "a.other");
  fs::create_directories(root / "b.main");
  write(root / "profiles.ini",
        "[Profile0]\nName=other\nIsRelative=1\nPath=a.other\n\n"
        "[Profile1]\nName=main\nIsRelative=1\nPath=b.main\nDefault=1\n");
  test::FirefoxCookieRow platform_cookie;
  platform_cookie.name = "sid";
  platform_cookie.value = "s1";
  platform_cookie.host = ".example.com";
  platform_cookie.expiry = 4102444800000;  // milliseconds from schema 16 on
  test::FirefoxCookieRow other_site = platform_cookie;
  other_site.name = "elsewhere";
  other_site.host = "tracker.example.org";
  ASSERT_EQ(test::write_firefox_cookies(root / "b.main", 16, {platform_cookie, other_site}), "");
  SignIn& sign_in = fresh_sign_in("www.example.com");
  EXPECT_EQ(window_.account.firefox_profiles, (std::vector<std::string>{"main", "other"}));

  sign_in.sign_in_from_firefox(1);  // "other" has no cookie database
  EXPECT_FALSE(window_.account.signed_in);
  EXPECT_FALSE(window_.account.message.empty());
  sign_in.sign_in_from_firefox(7);  // no such place in the list
  EXPECT_FALSE(window_.account.signed_in);

  sign_in.sign_in_from_firefox(0);
  EXPECT_EQ(window_.account.state, "已登录：1 个 cookie，属于 example.com；最早 2100-01-01 过期");
  EXPECT_EQ(sign_in.cookies()->jar_for("http://www.example.com/"), "sid=s1");
}

// The paid demo course in a window of plain containers: parsed, then a lesson downloaded.
class PaidCourseTest : public SignInTest {
 protected:
  void SetUp() override {
    SignInTest::SetUp();
    platform_ = std::make_unique<tools::DemoPlatform>(tools::DemoPlatformOptions{});
    ASSERT_TRUE(platform_->listening()) << platform_->error();
    info_.download_url2 = platform_->outline_url();
    settings_ = course::BuildSettings{platform_->announcement_url(), platform_->platform_host()};
    sign_in_ = std::make_unique<SignIn>(window_, window_, places_, settings_);
    sign_in_->load();
    window_.folder = (folder_ / "saved").string();
  }
  void TearDown() override {
    downloads_.reset();
    workers_.reset();
    SignInTest::TearDown();
  }

  void parse_paid_course() {
    if (!workers_) {
      workers_ = std::make_unique<ParseWorkers>(window_, window_, info_, settings_,
                                                ShellLinks{sign_in_.get()});
    }
    course_id_ = *workers_->parse_command("http://" + platform_->platform_host() + "/courses/" +
                                          std::string(tools::kPaidCourseId));
    workers_->wait_idle();
    window_.pump();
  }
  void download_row(int row) {
    if (!downloads_) {
      downloads_ = std::make_unique<WindowDownloads>(window_, window_, window_, workers_->lessons(),
                                                     settings_, ShellLinks{sign_in_.get()});
    }
    window_.set_current_row(row);
    downloads_->download_selected();
    downloads_->wait_idle();
    window_.pump();
  }
  int rows_with_addresses() {
    int count = 0;
    for (int row = 0; row < window_.row_count(); ++row) {
      bool all = true;
      for (const course::Quality quality : course::kAllQualities) {
        all = all && !window_.cell(row, course::address_column(quality)).empty();
      }
      count += all;
    }
    return count;
  }

  std::unique_ptr<tools::DemoPlatform> platform_;
  course::SoftwareInfo info_;
  course::BuildSettings settings_;
  Text course_id_;
  std::unique_ptr<ParseWorkers> workers_;
  std::unique_ptr<WindowDownloads> downloads_;
};

TEST_F(PaidCourseTest, SignedOutTheStatusLineAsksForASignInAndADownloadSaysWhy) {
  parse_paid_course();
  ASSERT_GT(window_.row_count(), 0);
  EXPECT_EQ(rows_with_addresses(), 0);
  EXPECT_EQ(window_.hint(), kNeedsSignIn);

  download_row(0);
  ASSERT_EQ(window_.page().size(), 1u);
  EXPECT_EQ(window_.page()[0].state, "失败：需要登录");
}

TEST_F(PaidCourseTest, SignedInByPasteEveryAddressComesAndALessonDownloadsByteExact) {
  sign_in_->sign_in_by_paste(std::string(kSession));
  parse_paid_course();
  ASSERT_GT(window_.row_count(), 0);
  EXPECT_EQ(rows_with_addresses(), window_.row_count());
  EXPECT_NE(window_.hint(), kNeedsSignIn);

  download_row(1);
  ASSERT_EQ(window_.page().size(), 1u);
  EXPECT_EQ(window_.page()[0].state, "已完成");
  const tools::DemoCourse course = *tools::DemoCourse::find(tools::kPaidCourseId);
  std::vector<tools::DemoLesson> lessons;
  for (const tools::DemoChapter& chapter : course.chapters()) {
    lessons.insert(lessons.end(), chapter.lessons.begin(), chapter.lessons.end());
  }
  const tools::DemoLesson& lesson = lessons.at(1);
  fs::path saved;
  for (const auto& entry : fs::recursive_directory_iterator(window_.folder)) {
    if (entry.path().extension() == ".mp4") saved = entry.path();
  }
  ASSERT_FALSE(saved.empty());
  EXPECT_TRUE(read(saved) ==
              tools::fake_video(tools::VideoKind::mp4_shd, tools::kPaidCourseId, lesson.id));
}

TEST_F(PaidCourseTest, TheStartPagesCookiesTxtImportedSignsIn) {
  const fs::path file = folder_ / "demo-cookies.txt";
  write(file, tools::demo_cookies_txt("http://" + platform_->platform_host()));
  sign_in_->sign_in_from_file(file);
  ASSERT_TRUE(window_.account.signed_in) << window_.account.message;
  parse_paid_course();
  EXPECT_EQ(rows_with_addresses(), window_.row_count());
}

TEST_F(PaidCourseTest, ASignInThePlatformNoLongerTakesIsCalledPossiblyExpired) {
  sign_in_->sign_in_by_paste("demo_session=expired-long-ago");
  parse_paid_course();
  EXPECT_EQ(rows_with_addresses(), 0);
  EXPECT_EQ(window_.hint(), kMayHaveExpired);
}

}  // namespace
}  // namespace torvane::app
