// SPDX-License-Identifier: MIT
// The SQLite backend over the system's library, linked at build time.
#include <sqlite3.h>

#include "http/sqlite_database.h"

#ifdef _WIN32
#error "Windows builds load winsqlite3.dll: build sqlite_database_winsqlite.cpp instead"
#endif

namespace torvane::http {

// Owns the connection handle. The destructor also runs when opening failed, closing any handle
// SQLite allocated anyway; closing a null handle does nothing.
struct SqliteDatabase::Connection {
  sqlite3* handle = nullptr;
  ~Connection() { sqlite3_close_v2(handle); }
};

namespace {

// Finalizes the prepared statement when it leaves scope, so every early return in execute and
// query releases it; a null handle, left by text holding no statement, finalizes to nothing.
struct Statement {
  sqlite3_stmt* handle = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(handle); }
};

// The message describes the latest failing call on this connection, so it is read straight after
// that failure, before another call replaces it.
std::string message_of(sqlite3* handle) {
  const char* message = sqlite3_errmsg(handle);
  return message != nullptr ? message : "unknown SQLite error";
}

// A NULL column gives integer 0 and empty text. The type is read before any conversion, since a
// conversion can change what SQLite reports for the column.
SqliteValue value_of(sqlite3_stmt* statement, int column) {
  SqliteValue value;
  value.null = sqlite3_column_type(statement, column) == SQLITE_NULL;
  // The number first: asking for the text afterwards leaves it valid.
  value.integer = sqlite3_column_int64(statement, column);
  const unsigned char* text = sqlite3_column_text(statement, column);
  const int bytes = sqlite3_column_bytes(statement, column);
  if (text != nullptr && bytes > 0) {
    value.text.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
  }
  return value;
}

// Prepares the statement at the start of `sql` and drops it from `sql`; a null handle for text
// holding no statement (blanks, a comment).
std::string prepare(sqlite3* db, std::string_view& sql, Statement& statement) {
  const char* tail = nullptr;
  const int code =
      sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement.handle, &tail);
  if (code != SQLITE_OK) return message_of(db);
  // tail points just past the first statement, so for "CREATE TABLE t(x); SELECT 1" the view keeps
  // " SELECT 1"; on failure the view is left unchanged.
  sql.remove_prefix(static_cast<std::size_t>(tail - sql.data()));
  return {};
}

}  // namespace

SqliteDatabase::SqliteDatabase(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}
SqliteDatabase::~SqliteDatabase() = default;

SqliteDatabase::Opened SqliteDatabase::open(const std::filesystem::path& file, Access access) {
  auto connection = std::make_unique<Connection>();
  const int flags = access == Access::kReadOnly ? SQLITE_OPEN_READONLY
                                                : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  const int code = sqlite3_open_v2(file.c_str(), &connection->handle, flags, nullptr);
  if (code != SQLITE_OK) {
    // Even on failure SQLite usually hands back a handle that carries the message, which the
    // Connection then closes; only without one is the code's generic text used.
    std::string error = connection->handle != nullptr ? message_of(connection->handle)
                                                      : std::string(sqlite3_errstr(code));
    return Opened{nullptr, std::move(error)};
  }
  // Another connection's write lock is waited for a little instead of failing at once.
  sqlite3_busy_timeout(connection->handle, 2000);
  return Opened{std::unique_ptr<SqliteDatabase>(new SqliteDatabase(std::move(connection))), {}};
}

// Each pass prepares, steps to the end and finalizes one statement before the next is prepared;
// statements run before a failing one keep their effect, as nothing here undoes them.
std::string SqliteDatabase::execute(std::string_view sql) {
  sqlite3* db = connection_->handle;
  while (!sql.empty()) {
    Statement statement;
    if (std::string error = prepare(db, sql, statement); !error.empty()) return error;
    if (statement.handle == nullptr) break;
    int code = SQLITE_ROW;
    while (code == SQLITE_ROW) code = sqlite3_step(statement.handle);
    if (code != SQLITE_DONE) return message_of(db);
  }
  return {};
}

// Only the first statement is prepared and any text after it is ignored; a failure while stepping
// clears the rows gathered so far, so rows never come together with an error.
SqliteRows SqliteDatabase::query(std::string_view sql) {
  sqlite3* db = connection_->handle;
  SqliteRows result;
  Statement statement;
  result.error = prepare(db, sql, statement);
  if (!result.error.empty()) return result;
  if (statement.handle == nullptr) {
    result.error = "no statement";
    return result;
  }
  const int columns = sqlite3_column_count(statement.handle);
  for (;;) {
    const int code = sqlite3_step(statement.handle);
    if (code == SQLITE_DONE) return result;
    if (code != SQLITE_ROW) {
      result.rows.clear();
      result.error = message_of(db);
      return result;
    }
    SqliteRow& row = result.rows.emplace_back();
    for (int column = 0; column < columns; ++column) {
      row.push_back(value_of(statement.handle, column));
    }
  }
}

// Always empty, because the library is linked at build time.
std::string sqlite_unavailable_reason() { return {}; }

}  // namespace torvane::http
