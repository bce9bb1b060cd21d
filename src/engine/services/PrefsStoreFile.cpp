// PrefsStoreFile: reading a store file at Open without writing it: whether
// it is a store of ours and whole, its rows, and what can be salvaged from a
// damaged one.
//
// [SECTION] Reading rows
// [SECTION] Schema and damage
// [SECTION] Salvage and inspection

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

#include "engine/services/PrefsStoreInternal.h"

namespace dl::prefs {
namespace {

constexpr int kOpenBusyMs = 2000;  // at start-up only, on the loading screen

// =============================================================================
// [SECTION] Reading rows
// =============================================================================

// Reads rows of `sql` (key, kind, value) into `out`; false on an error.
bool ReadRows(sqlite3* db, const char* sql, Rows& out) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return false;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const auto* k = static_cast<const char*>(sqlite3_column_blob(s, 0));
    std::string key(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    Value v;
    v.isInt = kind && std::string_view(kind) == "int";
    if (v.isInt) {
      if (sqlite3_column_type(s, 2) != SQLITE_INTEGER) continue;  // not a value we wrote
      v.i = sqlite3_column_int64(s, 2);
    } else {
      const auto* b = static_cast<const char*>(sqlite3_column_blob(s, 2));
      v.s.assign(b ? b : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 2)));
    }
    out.try_emplace(std::move(key), std::move(v));
  }
  sqlite3_finalize(s);
  return rc == SQLITE_DONE;
}

// One text answer of a single-row query, or nullopt on an error.
std::optional<std::string> QueryText(sqlite3* db, const char* sql, int* rcOut = nullptr) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  std::optional<std::string> out;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      out = t ? t : "";
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      out = "";
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(s);
  if (rcOut) *rcOut = rc;
  return out;
}

// =============================================================================
// [SECTION] Schema and damage
// =============================================================================

bool IsDamageCode(int rc) {
  const int primary = rc & 0xFF;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// Whether the tables are ours: `prefs` (key primary key, kind, value) and at
// most `prefs_meta` beside it. An empty file has no tables and is ours.
std::string SchemaProblem(sqlite3* db, int& rc) {
  sqlite3_stmt* s = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &s, nullptr);
  if (rc != SQLITE_OK) return sqlite3_errmsg(db);
  bool prefs = false;
  std::string foreign;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    const std::string name = t ? t : "";
    if (name == "prefs") prefs = true;
    else if (name != "prefs_meta" && foreign.empty()) foreign = name;
  }
  sqlite3_finalize(s);
  if (rc != SQLITE_DONE) return sqlite3_errmsg(db);
  rc = SQLITE_OK;
  if (!foreign.empty()) return "it holds a table \"" + foreign + "\" that is not ours";
  if (!prefs) return "";
  std::map<std::string, int> columns;  // name -> primary key position
  if (sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &s, nullptr) != SQLITE_OK) return sqlite3_errmsg(db);
  while (sqlite3_step(s) == SQLITE_ROW) {
    const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    columns[n ? n : ""] = sqlite3_column_int(s, 5);
  }
  sqlite3_finalize(s);
  if (columns.size() != 3 || !columns.count("key") || !columns.count("kind") || !columns.count("value")) {
    return "its table \"prefs\" does not have the columns key, kind and value";
  }
  if (columns["key"] != 1) return "its table \"prefs\" has no primary key on \"key\"";
  return "";
}

// =============================================================================
// [SECTION] Salvage and inspection
// =============================================================================

// Everything that can be read out of a damaged file: the rows in rowid order
// up to the first fault, then from the other end back to it.
void Salvage(sqlite3* db, Inspection& in) {
  in.rows.clear();
  const bool forward = ReadRows(db, "SELECT key, kind, value FROM prefs ORDER BY rowid", in.rows);
  const bool noTable = !forward && std::string_view(sqlite3_errmsg(db)).find("no such table") != std::string_view::npos;
  // Even when the far end reads, rows between the two faults may be lost.
  if (!forward && !noTable) ReadRows(db, "SELECT key, kind, value FROM prefs ORDER BY rowid DESC", in.rows);
  in.someUnreadable = !forward && !noTable;
  Rows meta;
  if (ReadRows(db, "SELECT name, 'string', value FROM prefs_meta", meta)) in.meta = std::move(meta);
}

sqlite3* OpenReadOnly(const std::string& file, int& rc) {
  sqlite3* db = nullptr;
  rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, kOpenBusyMs);
    // A store in WAL mode in a directory we cannot write: read it as it stands.
    int probe = SQLITE_OK;
    QueryText(db, "SELECT count(*) FROM sqlite_master", &probe);
    if ((probe & 0xFF) != SQLITE_CANTOPEN) return db;
    sqlite3_close(db);
    db = nullptr;
    const std::string uri = "file:" + file + "?immutable=1";
    rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK) return db;
  }
  sqlite3_close(db);
  return nullptr;
}

}  // namespace

Inspection Inspect(const std::string& file) {
  Inspection in;
  int rc = SQLITE_OK;
  sqlite3* db = OpenReadOnly(file, rc);
  if (!db) {
    in.found = Found::Unreadable;
    in.why = sqlite3_errstr(rc);
    return in;
  }
  std::string problem = SchemaProblem(db, rc);
  if (rc != SQLITE_OK) {
    in.found = IsDamageCode(rc) ? Found::Damaged : Found::Unreadable;
    in.why = problem;
  } else if (!problem.empty()) {
    in.found = Found::Damaged;
    in.why = problem;
    Salvage(db, in);
  } else {
    // The full check: an index that no longer matches its table (a cut-off
    // page reads as zeros) only shows there.
    std::optional<std::string> check = QueryText(db, "PRAGMA integrity_check", &rc);
    if (check && *check == "ok") {
      const std::optional<std::string> pages = QueryText(db, "PRAGMA page_count");
      const std::optional<std::string> size = QueryText(db, "PRAGMA page_size");
      // Pages still in the write-ahead log are not in the file yet.
      struct stat st, wal;
      const bool walPages = stat((file + "-wal").c_str(), &wal) == 0 && wal.st_size > 0;
      if (!walPages && pages && size && stat(file.c_str(), &st) == 0 &&
          static_cast<long long>(st.st_size) < std::atoll(pages->c_str()) * std::atoll(size->c_str())) {
        check = "the file is shorter than its pages";
      }
    }
    if (!check || *check != "ok") {
      in.found = check || IsDamageCode(rc) ? Found::Damaged : Found::Unreadable;
      in.why = check ? "integrity check: " + *check : sqlite3_errmsg(db);
      if (in.found == Found::Damaged) Salvage(db, in);
    } else if (!ReadRows(db, "SELECT key, kind, value FROM prefs", in.rows) ||
               !ReadRows(db, "SELECT name, 'string', value FROM prefs_meta", in.meta)) {
      // A file without tables yet (just created) has neither; that is fine.
      const std::string err = sqlite3_errmsg(db);
      const int code = sqlite3_errcode(db);
      if (err.find("no such table") == std::string::npos) {
        in.found = IsDamageCode(code) ? Found::Damaged : Found::Unreadable;
        in.why = err;
        if (in.found == Found::Damaged) Salvage(db, in);
      }
    }
  }
  sqlite3_close(db);
  return in;
}

}  // namespace dl::prefs
