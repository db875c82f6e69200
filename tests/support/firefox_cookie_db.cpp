// SPDX-License-Identifier: MIT
#include "tests/support/firefox_cookie_db.h"

#include "http/sqlite_database.h"
#include "tests/support/wine_probe.h"

namespace torvane::test {
namespace {

// Quotes text as an SQL string literal by doubling each single quote, so it's becomes 'it''s'.
std::string sql_text(std::string_view text) {
  std::string sql = "'";
  for (const char c : text) {
    sql += c;
    if (c == '\'') sql += '\'';
  }
  return sql + "'";
}

}  // namespace

std::string firefox_cookies_schema(int version) {
  return "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL "
         "DEFAULT '', name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER, lastAccessed "
         "INTEGER, creationTime INTEGER, isSecure INTEGER, isHttpOnly INTEGER, inBrowserElement "
         "INTEGER DEFAULT 0, sameSite INTEGER DEFAULT 0, rawSameSite INTEGER DEFAULT 0, schemeMap "
         "INTEGER DEFAULT 0, CONSTRAINT moz_uniqueid UNIQUE (name, host, path, "
         "originAttributes)); PRAGMA user_version = " +
         std::to_string(version) + ";";
}

// lastAccessed and creationTime are fixed, and same_site fills both sameSite and rawSameSite.
// expiry is written as given, so the caller picks seconds or milliseconds to match the schema.
std::string insert_cookie(const FirefoxCookieRow& row) {
  return "INSERT INTO moz_cookies (originAttributes, name, value, host, path, expiry, "
         "lastAccessed, creationTime, isSecure, isHttpOnly, sameSite, rawSameSite) VALUES (" +
         sql_text(row.origin_attributes) + ", " + sql_text(row.name) + ", " + sql_text(row.value) +
         ", " + sql_text(row.host) + ", " + sql_text(row.path) + ", " + std::to_string(row.expiry) +
         ", 1700000000000000, 1700000000000000, " + (row.secure ? "1" : "0") + ", " +
         (row.http_only ? "1" : "0") + ", " + std::to_string(row.same_site) + ", " +
         std::to_string(row.same_site) + ");";
}

// Creates the folder if needed, then runs the schema and every insert as one SQL text.
std::string write_firefox_cookies(const std::filesystem::path& folder, int version,
                                  const std::vector<FirefoxCookieRow>& rows) {
  std::filesystem::create_directories(folder);
  http::SqliteDatabase::Opened opened = http::SqliteDatabase::open(
      folder / "cookies.sqlite", http::SqliteDatabase::Access::kReadWriteCreate);
  // When the database cannot be opened, the open's own error is returned.
  if (!opened.database) return opened.error;
  std::string sql = firefox_cookies_schema(version);
  for (const FirefoxCookieRow& row : rows) sql += insert_cookie(row);
  return opened.database->execute(sql);
}

// An empty reason means SQLite is usable and is passed on unchanged. Under Wine, a non-empty
// reason is replaced by one that names the missing library.
std::string sqlite_skip_reason() {
  const std::string reason = http::sqlite_unavailable_reason();
  if (reason.empty()) return reason;
  if (running_under_wine()) {
    return "Wine has no winsqlite3.dll, the SQLite that Windows 10 and later ship";
  }
  return reason;
}

}  // namespace torvane::test
