// SPDX-License-Identifier: MIT
#include "http/cookie_vault.h"

#include "http/cookies_txt.h"

namespace torvane::http {

// For a store file named cookies.txt the prefix is "cookies.txt.tmp-"; save adds a unique suffix
// after it and erase deletes every entry that starts with it.
std::filesystem::path CookieVault::temporary_prefix() const {
  std::filesystem::path prefix = file().filename();
  prefix += ".tmp-";
  return prefix;
}

std::string CookieVault::file_name_for_messages() const {
  const std::u8string name = file().u8string();
  // u8string gives the path as UTF-8 on every platform, and its bytes are copied as they are, so
  // messages stay UTF-8.
  return std::string(name.begin(), name.end());
}

std::optional<std::string> CookieVault::store_text(const std::vector<StoredCookie>& cookies,
                                                   std::string& error) {
  std::optional<std::string> content = write_cookies_txt(cookies);
  if (!content) {
    // The message names only the kinds of text refused, never the cookie itself.
    error =
        "a cookie cannot be stored: its domain, path, name or value holds a TAB, a line break, a "
        "';' or text that is not GBK";
  }
  return content;
}

VaultLoad CookieVault::read_store_text(std::string_view content) const {
  VaultLoad load;
  CookiesTxt read = read_cookies_txt(content);
  // The reader's message may quote a field of the damaged line, so only the line is named.
  if (read.error_line != 0) {
    load.error = "the stored sign-in " + file_name_for_messages() + " is damaged at line " +
                 std::to_string(read.error_line) + "; sign in again";
  } else {
    // Cookies are taken only when no line failed; a damaged store yields none.
    load.cookies = std::move(read.cookies);
  }
  return load;
}

}  // namespace torvane::http
