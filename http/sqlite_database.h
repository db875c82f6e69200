// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::http {

// One value of a result row. Integers also come as their text, and text that holds a number
// also as that number, as SQLite converts them.
struct SqliteValue {
  bool null = false;
  std::int64_t integer = 0;
  std::string text;  // the bytes as stored: UTF-8 for text
};
using SqliteRow = std::vector<SqliteValue>;

struct SqliteRows {
  std::vector<SqliteRow> rows;
  std::string error;  // empty when the statement ran to its end
};

// A connection to an SQLite database file, over the SQLite the system provides: the
// distribution's library on Linux, winsqlite3.dll (Windows 10 and later) on Windows, loaded when
// first needed.
class SqliteDatabase {
 public:
  enum class Access { kReadOnly, kReadWriteCreate };

  struct Opened;
  // Errors say which file and what SQLite found, never any of its content.
  [[nodiscard]] static Opened open(const std::filesystem::path& file, Access access);

  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;
  ~SqliteDatabase();

  // Runs one or more statements separated by ';', their rows dropped; the error, or empty.
  [[nodiscard]] std::string execute(std::string_view sql);
  // Runs one statement and returns its rows.
  [[nodiscard]] SqliteRows query(std::string_view sql);

  struct Connection;

 private:
  explicit SqliteDatabase(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};

struct SqliteDatabase::Opened {
  std::unique_ptr<SqliteDatabase> database;  // null on failure
  std::string error;
};

// Why no database can be opened here at all (the library is missing), or empty.
[[nodiscard]] std::string sqlite_unavailable_reason();

}  // namespace torvane::http
