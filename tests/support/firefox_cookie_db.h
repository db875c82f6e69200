// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Firefox's cookie database as the tests build it.
namespace torvane::test {

struct FirefoxCookieRow {
  std::string name;
  std::string value;  // UTF-8
  std::string host;   // a leading dot: the subdomains too
  std::string path = "/";
  std::int64_t expiry = 0;  // seconds up to schema 15, milliseconds from 16 on
  bool secure = false;
  bool http_only = false;
  int same_site = 0;
  std::string origin_attributes;
};

// The statements that make an empty moz_cookies table as Firefox's schema `version` has it.
std::string firefox_cookies_schema(int version);
// The statement that stores `row`.
std::string insert_cookie(const FirefoxCookieRow& row);

// Writes `folder`/cookies.sqlite with the table of schema `version` holding `rows`; the error,
// or empty.
std::string write_firefox_cookies(const std::filesystem::path& folder, int version,
                                  const std::vector<FirefoxCookieRow>& rows);

// Why no SQLite database can be made here (Wine lacks winsqlite3.dll), or empty.
std::string sqlite_skip_reason();

}  // namespace torvane::test
