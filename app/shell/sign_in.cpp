// SPDX-License-Identifier: MIT
#include "app/shell/sign_in.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "course/cookie_domains.h"
#include "http/cookie_vault.h"
#include "http/cookies_txt.h"
#include "http/firefox_cookies.h"
#include "http/firefox_profiles.h"
#include "http/pasted_cookies.h"
#include "http/request_failure.h"
#include "http/sqlite_database.h"
#include "text/codepage.h"

namespace torvane::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSignedOut = "未登录";
constexpr std::string_view kNeedsSignIn = "本课程的视频地址需要登录：请在“账号”页登录";
constexpr std::string_view kSignInMayHaveExpired = "登录可能已过期：请在“账号”页重新登录";
// A cookies.txt is a few kilobytes; a file far larger is not one.
constexpr std::uintmax_t kLargestCookieFile = 16 * 1024 * 1024;
// How many hosts the state line names before it only counts the others.
constexpr std::size_t kHostsNamed = 3;

// "2027-01-31" for a time in Unix seconds, in UTC.
std::string date_text(std::int64_t unix_seconds) {
  using namespace std::chrono;
  const sys_days day = floor<days>(sys_seconds(seconds(unix_seconds)));
  const year_month_day date(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// "已登录：3 个 cookie，属于 a.com、b.com；最早 2027-01-31 过期". Names hosts and dates only.
std::string state_text(const std::vector<http::StoredCookie>& cookies) {
  if (cookies.empty()) return std::string(kSignedOut);
  std::vector<std::string> hosts;
  std::int64_t earliest = 0;
  for (const http::StoredCookie& cookie : cookies) {
    if (std::find(hosts.begin(), hosts.end(), cookie.domain) == hosts.end()) {
      hosts.push_back(cookie.domain);
    }
    if (cookie.expires > 0 && (earliest == 0 || cookie.expires < earliest)) {
      earliest = cookie.expires;
    }
  }
  std::string text = "已登录：" + std::to_string(cookies.size()) + " 个 cookie，属于 ";
  for (std::size_t index = 0; index < hosts.size() && index < kHostsNamed; ++index) {
    if (index > 0) text += "、";
    text += hosts[index];
  }
  if (hosts.size() > kHostsNamed) text += " 等 " + std::to_string(hosts.size()) + " 个网站";
  text += earliest > 0 ? "；最早 " + date_text(earliest) + " 过期" : "；不带过期日期";
  return text;
}

// The cookies still valid at `now`: an expired one is never kept, let alone sent.
std::vector<http::StoredCookie> unexpired(std::vector<http::StoredCookie> cookies,
                                          std::int64_t now) {
  std::erase_if(cookies, [now](const http::StoredCookie& cookie) {
    return cookie.expires > 0 && cookie.expires <= now;
  });
  return cookies;
}

// The file's bytes, or nothing with the reason.
std::optional<std::string> read_small_file(const fs::path& file, std::string& error) {
  std::error_code code;
  const std::uintmax_t size = fs::file_size(file, code);
  if (code) {
    error = "无法打开这个文件";
    return std::nullopt;
  }
  if (size > kLargestCookieFile) {
    error = "这个文件太大，不像 cookies.txt";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "无法读取这个文件";
    return std::nullopt;
  }
  return content;
}

}  // namespace

SignInPlaces default_sign_in_places() {
  return SignInPlaces{http::CookieVault::default_folder(), http::firefox_root_folders()};
}

std::optional<text::Text> sign_in_hint(const course::OutlineOutcome& outcome, bool signed_in) {
  if (outcome.superseded || outcome.lessons == 0 || outcome.host_unreachable) return std::nullopt;
  // A lesson request that failed says nothing of a sign-in: the platform may be down.
  if (outcome.lesson_outcomes.size() != static_cast<std::size_t>(outcome.lessons)) {
    return std::nullopt;
  }
  for (const http::RequestOutcome& lesson : outcome.lesson_outcomes) {
    if (!lesson.succeeded()) return std::nullopt;
  }
  for (const course::Lesson& lesson : outcome.outline) {
    if (lesson.videos.any()) return std::nullopt;
  }
  return text::utf8_to_gbk(signed_in ? kSignInMayHaveExpired : kNeedsSignIn);
}

struct SignIn::Impl {
  Impl(course::MainView& v, AccountView& p, SignInPlaces pl, course::BuildSettings s)
      : view(v), page(p), places(std::move(pl)), settings(std::move(s)) {}

  std::optional<http::CookieVault> vault() const {
    if (!places.vault_folder) return std::nullopt;
    return http::CookieVault(*places.vault_folder);
  }

  // The page's texts for the sign-in as it stands; window thread.
  AccountTexts texts() {
    AccountTexts shown;
    {
      const std::lock_guard lock(mutex);
      shown.signed_in = current != nullptr;
      shown.state = state_text(current ? current->cookies() : std::vector<http::StoredCookie>{});
    }
    shown.message = message;
    for (const http::FirefoxProfile& profile : profiles)
      shown.firefox_profiles.push_back(profile.name);
    return shown;
  }

  void show() {
    view.run_in_window([this] { page.show_account(texts()); });
  }

  // Makes `cookies` the sign-in and keeps them; `source` says where they came from.
  void adopt(std::vector<http::StoredCookie> cookies, const std::string& source) {
    cookies = unexpired(std::move(cookies), http::unix_now());
    if (cookies.empty()) {
      message = source + "里没有还在有效期内的 cookie，登录状态没有改变";
      return;
    }
    std::string kept_note;
    if (const std::optional<http::CookieVault> store = vault()) {
      if (const http::VaultResult saved = store->save(cookies); !saved.ok()) {
        kept_note = "；但无法保存，下次启动需要重新登录（" + saved.error + "）";
      }
    } else {
      kept_note = "；找不到保存登录的文件夹，下次启动需要重新登录";
    }
    const std::lock_guard lock(mutex);
    current = std::make_shared<http::CookieStore>(cookies);
    last_kept = std::move(cookies);
    message = "已用" + source + "登录" + kept_note;
  }

  course::MainView& view;
  AccountView& page;
  const SignInPlaces places;
  const course::BuildSettings settings;

  std::mutex mutex;
  std::shared_ptr<http::CookieStore> current;  // guarded by mutex; null when signed out
  std::vector<http::StoredCookie> last_kept;   // as last stored; guarded by mutex
  std::atomic<bool> lacks_addresses{false};

  std::string message;                         // window thread only
  std::vector<http::FirefoxProfile> profiles;  // as last shown; window thread only
};

SignIn::SignIn(course::MainView& view, AccountView& page, SignInPlaces places,
               course::BuildSettings settings)
    : impl_(std::make_unique<Impl>(view, page, std::move(places), std::move(settings))) {}

SignIn::~SignIn() = default;

void SignIn::load() {
  Impl& impl = *impl_;
  impl.profiles.clear();
  for (const fs::path& root : impl.places.firefox_roots) {
    for (http::FirefoxProfile& profile : http::firefox_profiles(root)) {
      impl.profiles.push_back(std::move(profile));
    }
  }
  impl.message.clear();
  if (const std::optional<http::CookieVault> store = impl.vault()) {
    http::VaultLoad loaded = store->load();
    if (!loaded.ok()) {
      impl.message = "保存的登录无法读取，已当作未登录（" + loaded.error + "）";
    } else if (std::vector<http::StoredCookie> cookies =
                   unexpired(std::move(loaded.cookies), http::unix_now());
               !cookies.empty()) {
      const std::lock_guard lock(impl.mutex);
      impl.current = std::make_shared<http::CookieStore>(cookies);
      impl.last_kept = std::move(cookies);
    }
  }
  impl.show();
}

void SignIn::sign_in_by_paste(std::string_view utf8_text) {
  Impl& impl = *impl_;
  http::PastedCookies pasted = http::read_pasted_cookies(utf8_text, impl.settings.platform_host);
  if (!pasted.ok()) {
    impl.message = "粘贴的内容读不出 cookie（" + pasted.error + "）";
  } else {
    impl.adopt(std::move(pasted.cookies), "粘贴的内容");
    impl.view.run_in_window([&impl] { impl.page.clear_pasted_text(); });
  }
  impl.show();
}

void SignIn::sign_in_from_file(const fs::path& file) {
  Impl& impl = *impl_;
  std::string error;
  if (const std::optional<std::string> content = read_small_file(file, error)) {
    http::CookiesTxt read = http::read_cookies_txt(*content);
    if (read.error_line > 0) {
      impl.message = "这个 cookies.txt 的第 " + std::to_string(read.error_line) + " 行读不懂（" +
                     read.error + "）";
    } else {
      impl.adopt(std::move(read.cookies), "cookies.txt ");
    }
  } else {
    impl.message = error;
  }
  impl.show();
}

void SignIn::sign_in_from_firefox(std::size_t profile_index) {
  Impl& impl = *impl_;
  if (profile_index >= impl.profiles.size()) {
    impl.message = "没有找到 Firefox 的配置文件";
  } else if (!http::sqlite_unavailable_reason().empty()) {
    impl.message =
        "这台电脑上没有读取 Firefox 所需的 winsqlite3.dll（Windows 10 及以后才有）："
        "请导入 cookies.txt 或粘贴";
  } else {
    const http::FirefoxProfile& profile = impl.profiles[profile_index];
    http::FirefoxCookies read = http::read_firefox_cookies(
        profile.folder, course::platform_cookie_domains(impl.settings.platform_host, ""),
        http::unix_now());
    if (!read.error.empty()) {
      impl.message = "无法读取 Firefox 的 cookie（" + read.error + "）";
    } else if (read.cookies.empty()) {
      impl.message =
          "Firefox 配置文件 " + profile.name + " 里没有本平台的 cookie：请先在 Firefox 里登录";
    } else {
      impl.adopt(std::move(read.cookies), "Firefox 配置文件 " + profile.name + " ");
    }
  }
  impl.show();
}

void SignIn::sign_out() {
  Impl& impl = *impl_;
  {
    const std::lock_guard lock(impl.mutex);
    impl.current.reset();
    impl.last_kept.clear();
  }
  impl.message = "已退出登录";
  if (const std::optional<http::CookieVault> store = impl.vault()) {
    if (const http::VaultResult erased = store->erase(); !erased.ok()) {
      impl.message = "已退出登录，但保存的 cookie 没能删除（" + erased.error + "）";
    }
  }
  impl.show();
}

std::shared_ptr<http::CookieStore> SignIn::cookies() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->current;
}

void SignIn::keep(const std::shared_ptr<http::CookieStore>& jar) {
  Impl& impl = *impl_;
  if (!jar) return;
  {
    const std::lock_guard lock(impl.mutex);
    // A sign-out or a new sign-in since the run began: what it set belongs to nobody now.
    if (jar != impl.current) return;
    std::vector<http::StoredCookie> cookies = jar->cookies();
    if (cookies == impl.last_kept) return;
    if (const std::optional<http::CookieVault> store = impl.vault()) {
      if (!store->save(cookies).ok()) return;  // the sign-in in memory still has them
    }
    impl.last_kept = std::move(cookies);
  }
  impl.view.post_to_window([&impl] { impl.page.show_account(impl.texts()); });
}

void SignIn::note_course_lacks_addresses(bool lacks) { impl_->lacks_addresses.store(lacks); }

bool SignIn::course_lacks_addresses() const { return impl_->lacks_addresses.load(); }

}  // namespace torvane::app
