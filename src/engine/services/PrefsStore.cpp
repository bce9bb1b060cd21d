#include "engine/services/PrefsStore.h"

#include <sqlite3.h>

#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace dl {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key BLOB PRIMARY KEY NOT NULL,"
    " kind TEXT NOT NULL CHECK (kind IN ('int', 'string')),"
    " value NOT NULL)";

// One open connection and its prepared statements.
struct Store {
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* del = nullptr;
  std::string path;  // empty for the in-memory fallback
};

void Finalize(sqlite3_stmt*& s) {
  sqlite3_finalize(s);
  s = nullptr;
}

void Close(Store& s) {
  Finalize(s.get);
  Finalize(s.put);
  Finalize(s.del);
  if (s.db) sqlite3_close(s.db);
  s = Store{};
}

// Closed at exit too, which folds the write-ahead log into prefs.sqlite.
struct OpenStore {
  Store s;
  ~OpenStore() { Close(s); }
};
OpenStore gOpen;
Store& gStore = gOpen.s;

void CloseStore() { Close(gStore); }

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Opens `file` (or ":memory:") and prepares everything; false with `error` set.
bool OpenAt(const std::string& file, std::string& error) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return false;
  }
  sqlite3_busy_timeout(db, 2000);
  // journal_mode answers with a row, so it goes through exec like the rest;
  // a file that is not a database fails here, before anything is written.
  const bool ok = Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, "PRAGMA synchronous=FULL") && Exec(db, kSchema);
  Store s;
  s.db = db;
  if (ok && sqlite3_prepare_v2(db, "SELECT kind, value FROM prefs WHERE key = ?1", -1, &s.get, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", -1, &s.put,
                         nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?1", -1, &s.del, nullptr) == SQLITE_OK) {
    if (file != ":memory:") s.path = file;
    gStore = s;
    return true;
  }
  error = sqlite3_errmsg(db);
  Finalize(s.get);
  Finalize(s.put);
  Finalize(s.del);
  sqlite3_close(db);
  return false;
}

const char* Where() { return gStore.path.empty() ? "prefs (in memory)" : gStore.path.c_str(); }

// First use without an Open: the store of the data dir.
bool EnsureOpen() {
  if (gStore.db) return true;
  const std::string& dir = Paths::DataDir();
  Paths::EnsureDir(dir);
  PrefsStore::Open(dir);
  return gStore.db != nullptr;
}

// A null pointer would bind SQL NULL, so empty texts point at a literal.
const char* Bytes(std::string_view v) { return v.empty() ? "" : v.data(); }

void BindKey(sqlite3_stmt* s, std::string_view key) {
  sqlite3_bind_blob(s, 1, Bytes(key), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// Steps a write statement and reports a failure; the statement is reset.
void RunWrite(sqlite3_stmt* s, const char* what) {
  const int rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) Log::Error("%s: %s failed: %s", Where(), what, sqlite3_errmsg(gStore.db));
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
}

// Looks `key` up; calls `use(kind_is_int, stmt)` on a hit, with the row current.
template <class F>
bool Lookup(std::string_view key, F&& use) {
  if (!EnsureOpen()) return false;
  sqlite3_stmt* s = gStore.get;
  BindKey(s, key);
  const int rc = sqlite3_step(s);
  bool found = false;
  if (rc == SQLITE_ROW) {
    const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    found = use(kind && std::string_view(kind) == "int", s);
  } else if (rc != SQLITE_DONE) {
    Log::Error("%s: read failed: %s", Where(), sqlite3_errmsg(gStore.db));
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return found;
}

}  // namespace

bool PrefsStore::Open(const std::string& dataDir) {
  CloseStore();
  const std::string file = (dataDir.empty() ? std::string(".") : dataDir) + "/" + kFileName;
  std::string error;
  if (OpenAt(file, error)) return true;
  Log::Error("prefs: cannot open %s (%s); it is left untouched and this session's values are kept in memory",
             file.c_str(), error.c_str());
  if (!OpenAt(":memory:", error)) Log::Error("prefs: cannot open an in-memory store: %s", error.c_str());
  return false;
}

void PrefsStore::Close() { CloseStore(); }
bool PrefsStore::IsOpen() { return gStore.db != nullptr; }
std::string PrefsStore::FilePath() { return gStore.path; }

std::string PrefsStore::GetString(std::string_view key, std::string_view fallback) {
  std::string out(fallback);
  Lookup(key, [&](bool isInt, sqlite3_stmt* s) {
    if (isInt) return false;
    const auto* text = static_cast<const char*>(sqlite3_column_blob(s, 1));
    out.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
    return true;
  });
  return out;
}

int PrefsStore::GetInt(std::string_view key, int fallback) {
  int out = fallback;
  Lookup(key, [&](bool isInt, sqlite3_stmt* s) {
    if (!isInt || sqlite3_column_type(s, 1) != SQLITE_INTEGER) return false;
    const sqlite3_int64 v = sqlite3_column_int64(s, 1);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
  });
  return out;
}

bool PrefsStore::HasKey(std::string_view key) {
  return Lookup(key, [](bool, sqlite3_stmt*) { return true; });
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
  if (!EnsureOpen()) return;
  sqlite3_stmt* s = gStore.put;
  BindKey(s, key);
  sqlite3_bind_text(s, 2, "string", -1, SQLITE_STATIC);
  sqlite3_bind_text(s, 3, Bytes(value), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  RunWrite(s, "write");
}

void PrefsStore::SetInt(std::string_view key, int value) {
  if (!EnsureOpen()) return;
  sqlite3_stmt* s = gStore.put;
  BindKey(s, key);
  sqlite3_bind_text(s, 2, "int", -1, SQLITE_STATIC);
  sqlite3_bind_int64(s, 3, value);
  RunWrite(s, "write");
}

void PrefsStore::DeleteKey(std::string_view key) {
  if (!EnsureOpen()) return;
  BindKey(gStore.del, key);
  RunWrite(gStore.del, "delete");
}

void PrefsStore::Flush() {
  if (!gStore.db || gStore.path.empty()) return;
  if (sqlite3_wal_checkpoint_v2(gStore.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK) {
    Log::Warn("%s: flush failed: %s", Where(), sqlite3_errmsg(gStore.db));
  }
}

std::vector<std::string> PrefsStore::Keys() {
  std::vector<std::string> keys;
  if (!EnsureOpen()) return keys;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(gStore.db, "SELECT key FROM prefs", -1, &s, nullptr) != SQLITE_OK) return keys;
  while (sqlite3_step(s) == SQLITE_ROW) {
    const auto* k = static_cast<const char*>(sqlite3_column_blob(s, 0));
    keys.emplace_back(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
  }
  sqlite3_finalize(s);
  return keys;
}

}  // namespace dl
