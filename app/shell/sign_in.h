// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/shell/account_view.h"
#include "course/build_settings.h"
#include "course/course_outline.h"
#include "course/main_view.h"
#include "http/cookie_store.h"

namespace torvane::app {

// Where the sign-in is kept and where Firefox's profiles are looked for. The program uses the
// user's own places; tests give folders of their own.
struct SignInPlaces {
  std::optional<std::filesystem::path> vault_folder;  // nothing: the sign-in is not kept
  std::vector<std::filesystem::path> firefox_roots;
};
SignInPlaces default_sign_in_places();

// The status line's sentence for a parse that listed lessons but got no address for any of them
// though every lesson request was answered: the course needs a sign-in, or a new one. Nothing
// for any other outcome. GBK.
std::optional<text::Text> sign_in_hint(const course::OutlineOutcome& outcome, bool signed_in);

// The sign-in both windows share: the cookies kept between runs, the commands of the account
// page that change them, and the jar that parse and download runs send them from. Commands are
// made on the window's thread; `cookies`, `keep` and the course note may be called from any.
class SignIn {
 public:
  SignIn(course::MainView& view, AccountView& page, SignInPlaces places,
         course::BuildSettings settings);
  ~SignIn();
  SignIn(const SignIn&) = delete;
  SignIn& operator=(const SignIn&) = delete;

  // Reads the stored sign-in and the Firefox profiles and shows them. A store that cannot be
  // read counts as signed out, and the page says why.
  void load();
  // "粘贴": a Cookie header, a "Copy as cURL" text or a cookies.txt text (UTF-8).
  void sign_in_by_paste(std::string_view utf8_text);
  // "导入 cookies.txt": the file the chooser gave.
  void sign_in_from_file(const std::filesystem::path& file);
  // "从 Firefox 读取": the profile at this place of the list last shown.
  void sign_in_from_firefox(std::size_t profile_index);
  // "退出登录": forgets the stored cookies.
  void sign_out();

  // The jar a run sends from and keeps what the platform sets in: the sign-in's, or nothing
  // when signed out. A run holds on to it, so a sign-out meanwhile does not pull it away.
  std::shared_ptr<http::CookieStore> cookies() const;
  // After a run: stores what the platform set in `jar` while it is still the sign-in's.
  void keep(const std::shared_ptr<http::CookieStore>& jar);

  // Whether the newest parse listed lessons without a single address: a download of its rows
  // then fails for want of a sign-in.
  void note_course_lacks_addresses(bool lacks);
  bool course_lacks_addresses() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace torvane::app
