// SPDX-License-Identifier: MIT
#include "http/firefox_cookies.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "http/path_text.h"
#include "http/private_folder.h"
#include "http/sqlite_database.h"
#include "text/codepage.h"

namespace torvane::http {
namespace {

constexpr std::string_view kFailure = "cannot read Firefox's cookies: ";
// From this version of the database on, expiry counts milliseconds instead of seconds.
constexpr std::int64_t kMillisecondsSchema = 16;

FirefoxCookies failure(std::string_view reason) {
  return FirefoxCookies{{}, std::string(kFailure) + std::string(reason)};
}

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// `host` is `domain` or a name under it.
bool within(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

bool wanted(const StoredCookie& cookie, const std::vector<std::string>& domains) {
  if (domains.empty()) return true;
  return std::any_of(domains.begin(), domains.end(), [&](const std::string& domain) {
    return within(cookie.domain, domain) ||
           (cookie.include_subdomains && within(domain, cookie.domain));
  });
}

// What goes into a Cookie header must not split it: such a cookie is left out.
bool fits_a_header(std::string_view name, std::string_view value) {
  constexpr std::string_view kBreaking("\r\n;\0", 4);
  return !name.empty() && name.find('=') == std::string_view::npos &&
         name.find_first_of(kBreaking) == std::string_view::npos &&
         value.find_first_of(kBreaking) == std::string_view::npos;
}

std::vector<std::string> normalised(const std::vector<std::string>& domains) {
  std::vector<std::string> result;
  for (const std::string& domain : domains) {
    std::string_view name = domain;
    while (!name.empty() && name.front() == '.') name.remove_prefix(1);
    if (!name.empty()) result.push_back(lower_ascii(name));
  }
  return result;
}

// The copy's column names, or the reason there are none.
std::optional<std::vector<std::string>> cookie_columns(SqliteDatabase& database,
                                                       std::string& error) {
  SqliteRows info = database.query("PRAGMA table_info(moz_cookies)");
  if (!info.error.empty()) {
    error = "not a cookie database (" + info.error + ")";
    return std::nullopt;
  }
  if (info.rows.empty()) {
    error = "no table moz_cookies";
    return std::nullopt;
  }
  std::vector<std::string> columns;
  for (const SqliteRow& row : info.rows) {
    if (row.size() > 1) columns.push_back(row[1].text);
  }
  return columns;
}

}  // namespace

FirefoxCookies read_firefox_cookies(const std::filesystem::path& profile_folder,
                                    const std::vector<std::string>& domains, std::int64_t now) {
  std::error_code code;
  if (!std::filesystem::is_directory(profile_folder, code)) {
    return failure("the profile folder " + path_text(profile_folder) + " does not exist");
  }
  const std::filesystem::path source = profile_folder / "cookies.sqlite";
  if (!std::filesystem::is_regular_file(source, code)) {
    return failure(path_text(profile_folder) + " holds no cookies.sqlite");
  }

  if (const std::string missing = sqlite_unavailable_reason(); !missing.empty()) {
    return failure(missing);
  }

  // Firefox keeps the database open, locked and in WAL mode while it runs, with the latest
  // rows often still in cookies.sqlite-wal. Opening it with immutable=1 would ignore that log,
  // and opening it in place would wait on Firefox's locks, so the database and its log are
  // copied and the copy opened; SQLite rebuilds the log's index (the -shm file) from the log
  // itself, which a copy of Firefox's index, taken at another moment, could contradict.
  std::string error;
  const std::unique_ptr<PrivateFolder> folder = PrivateFolder::make(error);
  if (!folder) return failure(error);
  const std::filesystem::path copy = folder->path() / "cookies.sqlite";
  if (!copy_file_contents(source, copy, error)) return failure(error);
  const std::filesystem::path log = profile_folder / "cookies.sqlite-wal";
  if (std::filesystem::is_regular_file(log, code) &&
      !copy_file_contents(log, folder->path() / "cookies.sqlite-wal", error)) {
    return failure(error);
  }

  SqliteDatabase::Opened opened = SqliteDatabase::open(copy, SqliteDatabase::Access::kReadOnly);
  if (!opened.database) {
    return failure(path_text(source) + " cannot be opened (" + opened.error + ")");
  }
  SqliteDatabase& database = *opened.database;
  const std::optional<std::vector<std::string>> columns = cookie_columns(database, error);
  if (!columns) return failure(path_text(source) + ": " + error);
  for (const std::string_view needed : {"name", "value", "host", "path", "expiry", "isSecure"}) {
    if (std::find(columns->begin(), columns->end(), needed) == columns->end()) {
      return failure(path_text(source) + ": the table moz_cookies has no column " +
                     std::string(needed));
    }
  }
  const SqliteRows version = database.query("PRAGMA user_version");
  if (!version.error.empty() || version.rows.empty() || version.rows.front().empty()) {
    return failure(path_text(source) + ": no schema version (" + version.error + ")");
  }
  const bool milliseconds = version.rows.front().front().integer >= kMillisecondsSchema;

  // Cookies of containers and partitioned ones carry origin attributes; the ordinary ones come
  // first, so they win over such a cookie of the same name, domain and path.
  const bool has_attributes =
      std::find(columns->begin(), columns->end(), "originAttributes") != columns->end();
  const SqliteRows rows = database.query(
      std::string("SELECT name, value, host, path, expiry, isSecure FROM moz_cookies") +
      (has_attributes ? " ORDER BY originAttributes <> '', rowid" : " ORDER BY rowid"));
  if (!rows.error.empty()) return failure(path_text(source) + ": " + rows.error);

  const std::vector<std::string> kept_domains = normalised(domains);
  FirefoxCookies result;
  for (const SqliteRow& row : rows.rows) {
    if (row.size() < 6) continue;
    const std::string& name = row[0].text;
    const std::string& value = row[1].text;
    std::string_view host = row[2].text;
    StoredCookie cookie;
    cookie.include_subdomains = host.starts_with('.');
    while (host.starts_with('.')) host.remove_prefix(1);
    if (host.empty() || host.find_first_of(" /") != std::string_view::npos) continue;
    if (!fits_a_header(name, value)) continue;
    cookie.domain = lower_ascii(host);
    cookie.path = row[3].text.empty() || row[3].text.front() != '/' ? "/" : row[3].text;
    cookie.secure = row[5].integer != 0;
    // Stored as milliseconds from the newer schema on; a part of a second counts as a whole
    // one, so the cookie is not taken for expired before the browser does.
    const std::int64_t expiry = row[4].integer;
    const std::int64_t seconds =
        milliseconds ? expiry / 1000 + (expiry % 1000 > 0 ? 1 : 0) : expiry;
    if (seconds <= now) continue;
    cookie.expires = seconds;
    if (!wanted(cookie, kept_domains)) continue;
    cookie.name = text::utf8_to_gbk(name);
    const bool repeated =
        std::any_of(result.cookies.begin(), result.cookies.end(), [&](const StoredCookie& kept) {
          return kept.domain == cookie.domain &&
                 kept.include_subdomains == cookie.include_subdomains && kept.path == cookie.path &&
                 kept.name == cookie.name;
        });
    if (repeated) continue;
    cookie.value = text::utf8_to_gbk(value);
    result.cookies.push_back(std::move(cookie));
  }
  return result;
}

}  // namespace torvane::http
