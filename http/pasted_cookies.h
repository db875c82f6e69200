// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "http/cookie_store.h"

namespace torvane::http {

// The forms of sign-in text a user can paste.
enum class PastedForm {
  kUnknown,
  kCookieHeader,  // "a=1; b=2", perhaps after "Cookie:"
  kCurl,          // a browser's "Copy as cURL", for bash or for cmd.exe
  kCookiesTxt,    // a cookies.txt file
};

struct PastedCookies {
  std::vector<StoredCookie> cookies;       // none when the text was refused
  PastedForm form = PastedForm::kUnknown;  // what the text was taken for, also when refused
  // Empty when the cookies were read; else what was wrong and what was expected. It never
  // quotes the pasted text, so no cookie value can reach a log or a status line through it.
  std::string error;

  bool ok() const { return error.empty(); }
};

// Reads the cookies out of a text pasted from a browser (UTF-8):
// - a cookies.txt file, known by its "# Netscape HTTP Cookie File" line or a line of six TABs,
//   read as `read_cookies_txt` reads it;
// - a "Copy as cURL" command (bash or cmd.exe quoting): the cookies of its Cookie headers
//   (-H/--header, in any letter case) and of -b/--cookie, whose argument without a '=' names a
//   file and is refused; they belong to the host of the command's address, or to
//   `default_host` when it has none;
// - else a Cookie header's value, "name=value" items apart at ';', for `default_host`.
// `default_host` may carry a scheme, port or path, which are dropped; the host is kept in lower
// case. Header and cURL cookies become session cookies of that host alone, for every path: the
// header does not say which were Secure, and a Secure mark would keep them from the plain
// http addresses a course platform also serves, so none is marked. Names and values come out as
// GBK text.
[[nodiscard]] PastedCookies read_pasted_cookies(std::string_view utf8_text,
                                                std::string_view default_host);

}  // namespace torvane::http
