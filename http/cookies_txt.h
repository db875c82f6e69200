// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/cookie_store.h"

namespace torvane::http {

struct CookiesTxt {
  std::vector<StoredCookie> cookies;
  int error_line = 0;  // 1-based line of the first malformed line; 0 when all were read
  std::string error;   // what was wrong with it
};

// Reads a cookies.txt file as browsers export it (UTF-8, LF or CR LF): per line seven TAB
// separated fields (domain, subdomains TRUE/FALSE, path, secure TRUE/FALSE, expiry in Unix
// seconds with 0 for a session cookie, name, value); an empty value may lack its TAB, and the
// expiry may carry a fraction of a second, which is dropped. Lines starting with '#' are comments,
// except that a "#HttpOnly_" prefix marks a cookie; blank lines are skipped. Names and values
// come out as GBK text. Reading stops at the first malformed line.
[[nodiscard]] CookiesTxt read_cookies_txt(std::string_view content);

// The cookies as a cookies.txt file in UTF-8 that `read_cookies_txt` reads back to the same
// cookies: a "# Netscape HTTP Cookie File" header line, then one LF-ended line per cookie, its
// domain with a leading dot when subdomains are included. Nothing when some cookie would not come
// back the same: a domain that is empty, not in lower case, with a leading '.' or '#', a space or
// '/'; a path not starting with '/'; a negative expiry; no name, or a '=' in it; a ';', TAB, line
// break or zero byte in any field; a name or value that is not valid GBK.
[[nodiscard]] std::optional<std::string> write_cookies_txt(
    const std::vector<StoredCookie>& cookies);

}  // namespace torvane::http
