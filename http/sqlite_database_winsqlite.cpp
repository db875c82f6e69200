// SPDX-License-Identifier: MIT
// The SQLite backend over winsqlite3.dll, which Windows 10 and later ship in System32. It is
// loaded when first needed, so the program still starts where it is missing, and only the few
// entry points used here are looked up. Its functions use the stdcall convention (WINAPI).
#ifndef _WIN32
#error "winsqlite3.dll exists on Windows only: build sqlite_database_system.cpp instead"
#endif

#include <windows.h>

#include "http/sqlite_database.h"

namespace torvane::http {
namespace {

// Opaque to this code: only pointers to them pass between the entry points.
struct Db;    // SQLite's connection, never looked into
struct Stmt;  // SQLite's prepared statement

// SQLite's result codes, NULL column type and open flags, written out because sqlite3.h is not
// included; they must equal the values the DLL uses.
constexpr int kOk = 0;
constexpr int kRow = 100;
constexpr int kDone = 101;
constexpr int kNullType = 5;
constexpr int kOpenReadOnly = 0x01;
constexpr int kOpenReadWrite = 0x02;
constexpr int kOpenCreate = 0x04;

using OpenV2 = int(WINAPI*)(const char*, Db**, int, const char*);
using CloseV2 = int(WINAPI*)(Db*);
using ErrMsg = const char*(WINAPI*)(Db*);
using ErrStr = const char*(WINAPI*)(int);
using BusyTimeout = int(WINAPI*)(Db*, int);
using PrepareV2 = int(WINAPI*)(Db*, const char*, int, Stmt**, const char**);
using Step = int(WINAPI*)(Stmt*);
using Finalize = int(WINAPI*)(Stmt*);
using ColumnCount = int(WINAPI*)(Stmt*);
using ColumnInt = int(WINAPI*)(Stmt*, int);
using ColumnInt64 = long long(WINAPI*)(Stmt*, int);
using ColumnText = const unsigned char*(WINAPI*)(Stmt*, int);

// The library and its entry points, for the life of the program.
struct Library {
  // Null when the load or any lookup failed, with error saying why; open and
  // sqlite_unavailable_reason test only this.
  HMODULE module = nullptr;
  OpenV2 open_v2 = nullptr;
  CloseV2 close_v2 = nullptr;
  ErrMsg errmsg = nullptr;
  ErrStr errstr = nullptr;
  BusyTimeout busy_timeout = nullptr;
  PrepareV2 prepare_v2 = nullptr;
  Step step = nullptr;
  Finalize finalize = nullptr;
  ColumnCount column_count = nullptr;
  ColumnInt column_type = nullptr;
  ColumnInt64 column_int64 = nullptr;
  ColumnText column_text = nullptr;
  ColumnInt column_bytes = nullptr;
  std::string error;

  // The lookups are chained with &&, so the first missing entry point stops the rest and its name
  // is the one left in error. The module is then freed and nulled, and open refuses to go on.
  Library() {
    // Only System32 is searched: a DLL of that name beside the program is never picked up.
    module = LoadLibraryExW(L"winsqlite3.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
      error = "winsqlite3.dll is missing (Windows 10 and later have it)";
      return;
    }
    const bool found =
        find(open_v2, "sqlite3_open_v2") && find(close_v2, "sqlite3_close_v2") &&
        find(errmsg, "sqlite3_errmsg") && find(errstr, "sqlite3_errstr") &&
        find(busy_timeout, "sqlite3_busy_timeout") && find(prepare_v2, "sqlite3_prepare_v2") &&
        find(step, "sqlite3_step") && find(finalize, "sqlite3_finalize") &&
        find(column_count, "sqlite3_column_count") && find(column_type, "sqlite3_column_type") &&
        find(column_int64, "sqlite3_column_int64") && find(column_text, "sqlite3_column_text") &&
        find(column_bytes, "sqlite3_column_bytes");
    if (!found) {
      FreeLibrary(module);
      module = nullptr;
    }
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  // Frees the module only when it was kept, since a failed load or lookup has already left it
  // null.
  ~Library() {
    if (module != nullptr) FreeLibrary(module);
  }

  template <typename Function>
  bool find(Function& function, const char* name) {
    FARPROC address = GetProcAddress(module, name);
    if (address == nullptr) {
      error = std::string("winsqlite3.dll lacks ") + name;
      return false;
    }
    // GetProcAddress gives a generic FARPROC; the cast through void* turns it into the exact
    // pointer type of the member passed in, whose WINAPI convention must match the DLL's.
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(address));
    return true;
  }
};

// A function-local static: the DLL is loaded by the first call, once even when several threads
// call at the same time, and a failed load is kept rather than retried.
const Library& library() {
  static const Library loaded;
  return loaded;
}

}  // namespace

// Made only after open found the library loaded, so library() here returns that loaded library;
// the null check covers an open that allocated no handle.
struct SqliteDatabase::Connection {
  Db* handle = nullptr;
  ~Connection() {
    if (handle != nullptr) library().close_v2(handle);
  }
};

namespace {

// Finalizes on leaving scope, covering every early return in execute and query; a null handle,
// left by text holding no statement, is skipped.
struct Statement {
  Stmt* handle = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() {
    if (handle != nullptr) library().finalize(handle);
  }
};

// Reads the latest failure on this connection, so it is called straight after the failing call.
std::string message_of(Db* handle) {
  const char* message = library().errmsg(handle);
  return message != nullptr ? message : "unknown SQLite error";
}

SqliteValue value_of(Stmt* statement, int column) {
  const Library& sqlite = library();
  SqliteValue value;
  // The type is read before any conversion, which can change it; a NULL column gives integer 0 and
  // empty text.
  value.null = sqlite.column_type(statement, column) == kNullType;
  // The number first: asking for the text afterwards leaves it valid.
  value.integer = sqlite.column_int64(statement, column);
  const unsigned char* text = sqlite.column_text(statement, column);
  const int bytes = sqlite.column_bytes(statement, column);
  if (text != nullptr && bytes > 0) {
    value.text.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
  }
  return value;
}

std::string prepare(Db* db, std::string_view& sql, Statement& statement) {
  const char* tail = nullptr;
  const int code =
      library().prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement.handle, &tail);
  if (code != kOk) return message_of(db);
  // tail points just past the first statement: for "CREATE TABLE t(x); SELECT 1" the view keeps "
  // SELECT 1". On failure the view stays unchanged, and text with only blanks or a comment gives a
  // null handle.
  sql.remove_prefix(static_cast<std::size_t>(tail - sql.data()));
  return {};
}

}  // namespace

SqliteDatabase::SqliteDatabase(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}
SqliteDatabase::~SqliteDatabase() = default;

SqliteDatabase::Opened SqliteDatabase::open(const std::filesystem::path& file, Access access) {
  const Library& sqlite = library();
  // A missing DLL or entry point fails every open with the reason the constructor recorded.
  if (sqlite.module == nullptr) return Opened{nullptr, sqlite.error};
  auto connection = std::make_unique<Connection>();
  const int flags = access == Access::kReadOnly ? kOpenReadOnly : kOpenReadWrite | kOpenCreate;
  // SQLite takes file names in UTF-8.
  const std::u8string name = file.u8string();
  // char8_t and char have the same representation, so the UTF-8 bytes pass unchanged.
  const int code = sqlite.open_v2(reinterpret_cast<const char*>(name.c_str()), &connection->handle,
                                  flags, nullptr);
  if (code != kOk) {
    // Even on failure SQLite usually hands back a handle holding the message, which the Connection
    // then closes; without one the code's generic text is used.
    std::string error = connection->handle != nullptr ? message_of(connection->handle)
                                                      : std::string(sqlite.errstr(code));
    return Opened{nullptr, std::move(error)};
  }
  // Waits up to 2000 ms for another connection's lock instead of failing as busy at once.
  sqlite.busy_timeout(connection->handle, 2000);
  return Opened{std::unique_ptr<SqliteDatabase>(new SqliteDatabase(std::move(connection))), {}};
}

// Prepares, steps to the end and finalizes one statement per pass; statements before a failing one
// keep their effect, as nothing here undoes them.
std::string SqliteDatabase::execute(std::string_view sql) {
  Db* db = connection_->handle;
  while (!sql.empty()) {
    Statement statement;
    if (std::string error = prepare(db, sql, statement); !error.empty()) return error;
    if (statement.handle == nullptr) break;
    int code = kRow;
    while (code == kRow) code = library().step(statement.handle);
    if (code != kDone) return message_of(db);
  }
  return {};
}

// Only the first statement runs and text after it is ignored; a failure while stepping drops the
// rows gathered so far, so rows never come together with an error.
SqliteRows SqliteDatabase::query(std::string_view sql) {
  const Library& sqlite = library();
  Db* db = connection_->handle;
  SqliteRows result;
  Statement statement;
  result.error = prepare(db, sql, statement);
  if (!result.error.empty()) return result;
  if (statement.handle == nullptr) {
    result.error = "no statement";
    return result;
  }
  const int columns = sqlite.column_count(statement.handle);
  for (;;) {
    const int code = sqlite.step(statement.handle);
    if (code == kDone) return result;
    if (code != kRow) {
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

// Loads the DLL if no earlier call has, and gives the reason when the DLL or one of its entry
// points is missing.
std::string sqlite_unavailable_reason() {
  const Library& sqlite = library();
  return sqlite.module == nullptr ? sqlite.error : std::string();
}

}  // namespace torvane::http
