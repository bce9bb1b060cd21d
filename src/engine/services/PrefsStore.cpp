/*
 * Keeps int and string settings in memory and mirrors changes into a SQLite file from one
 * background thread. Opening inspects an existing file read-only, then loads its rows, moves it
 * aside and requeues what was salvaged, or refuses writing and goes on in memory. A setter updates
 * the main thread's maps, then queues the change under the mutex; the writer takes the whole queue
 * as one batch, commits it in one transaction and puts it back on failure. Getters read only the
 * maps, opening the store first if needed. Closing joins the writer before the main thread touches
 * the connection again.
 */
#include "engine/services/PrefsStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdint>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace dl {
namespace {

// `value` has no declared type on purpose of storage: SQLite then converts nothing, so an integer
// comes back as an integer and a text as a text, which ReadRows relies on when it checks the type
// of an 'int' row.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key BLOB PRIMARY KEY NOT NULL,"
    " kind TEXT NOT NULL CHECK (kind IN ('int', 'string')),"
    " value NOT NULL);"
    "CREATE TABLE IF NOT EXISTS prefs_meta (name TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL);";

constexpr int kOpenBusyMs = 2000;   // at start-up only, on the loading screen
constexpr int kWriteBusyMs = 250;   // the writer thread; it retries anyway
constexpr int kMaxBackoffMs = 2000;

constexpr const char* kNoticeDamaged =
    "Your saved progress was damaged. A copy was kept, and play goes on with what could be read.";
constexpr const char* kNoticeCannotSave =
    "Progress cannot be saved right now. It is kept and will be saved as soon as the device allows.";
// Only the first half of a sentence; RefuseWrites appends the reason meant for the player.
constexpr const char* kNoticeRefused = "This session's progress cannot be saved: ";

// `isInt` decides which member counts: `i` when true, `s` when false. Meta rows use `s`.
struct Value {
  bool isInt = false;
  std::int64_t i = 0;
  std::string s;
};

// One queued change: a value, or a deletion (nullopt).
using Change = std::optional<Value>;
// Rows of `prefs` under their key; `prefs_meta` rows go under a tagged key.
using Rows = std::map<std::string, Value, std::less<>>;
using Queue = std::map<std::pair<bool, std::string>, Change>;  // (meta?, key)

// ---- state ----------------------------------------------------------------------

Rows gValues;  // main thread only
Rows gMeta;    // main thread only
// The writer reads this without a lock, so it may change only while no writer runs; Open sets it
// after CloseAll has joined the old thread.
std::string gPath;
// Stays true when Open returns false, so that getters and setters go on with the values in memory.
bool gOpen = false;
bool gRefused = false;
std::string gAside;
bool gUnreadableRows = false;
int gCloseWaitMs = 3000;

// Shared with the writer thread, under gMu.
std::mutex gMu;
// One condition serves both directions: it wakes the writer for work or a stop, and WaitIdle when
// a batch or checkpoint is done. That is why it is signalled with notify_all.
std::condition_variable gCv;
// Being a map, it holds at most one change per key. The bool in the key keeps a meta row and a
// player's row of the same name apart.
Queue gQueue;
// Size of the batch the writer has taken out of the queue but not finished. Without it an empty
// queue would look like a finished save while Commit is still running.
std::size_t gInFlight = 0;
bool gCheckpointWanted = false;
bool gStop = false;
bool gFailing = false;
// Set together with gStop, and looked at only after a commit has failed, so a stop still gets at
// least one attempt at saving.
std::chrono::steady_clock::time_point gStopDeadline;
std::vector<std::string> gNotices;  // waiting for TakePlayerNotice
bool gToldDamaged = false, gToldCannotSave = false, gToldRefused = false;
std::thread gWriter;

// The writer's connection (writer thread only once it runs).
sqlite3* gDb = nullptr;

// Each notice has its own flag, so a disk that fails on every retry adds one message, not one per
// attempt. Open resets the flags.
void Tell(bool& told, const char* notice) {  // under gMu
  if (told) return;
  told = true;
  gNotices.emplace_back(notice);
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// ---- reading a file at Open -------------------------------------------------------

enum class Found { Ok, Damaged, Unreadable };

// What Inspect learned about a file. `rows` and `meta` are also filled for a damaged file, with
// whatever Salvage got out of it.
struct Inspection {
  Found found = Found::Ok;
  std::string why;
  Rows rows, meta;
  bool someUnreadable = false;
};

// Reads rows of `sql` (key, kind, value) into `out`; false on an error.
bool ReadRows(sqlite3* db, const char* sql, Rows& out) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return false;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const auto* k = static_cast<const char*>(sqlite3_column_blob(s, 0));
    // SQLite returns a null pointer for an empty blob, hence the literal. The length comes from
    // the column, so a key with zero bytes inside is kept whole.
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
    // The first row read for a key stays. Salvage depends on this when it reads the table a second
    // time from the other end into the same map.
    out.try_emplace(std::move(key), std::move(v));
  }
  sqlite3_finalize(s);
  // The loop ends on DONE or on an error. After an error `out` still holds the rows read before
  // it, which is what makes a partial salvage possible.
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

// Extended result codes carry the primary code in their low byte: 267 (SQLITE_CORRUPT_VTAB) & 0xFF
// is 11, SQLITE_CORRUPT. Codes such as busy or cannot-open are not damage, and Inspect then leaves
// the file where it is.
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
  // Reading goes on after a foreign table is found, so that an error further on still reaches
  // `rc`. The first foreign name is the one reported.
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
    // Column 5 of table_info is the 1-based place in the primary key, 0 for a column outside it.
    // The store's own table gives key 1, kind 0, value 0.
    columns[n ? n : ""] = sqlite3_column_int(s, 5);
  }
  sqlite3_finalize(s);
  if (columns.size() != 3 || !columns.count("key") || !columns.count("kind") || !columns.count("value")) {
    return "its table \"prefs\" does not have the columns key, kind and value";
  }
  if (columns["key"] != 1) return "its table \"prefs\" has no primary key on \"key\"";
  return "";
}

// Everything that can be read out of a damaged file: the rows in rowid order
// up to the first fault, then from the other end back to it.
void Salvage(sqlite3* db, Inspection& in) {
  // Inspect may have filled some rows before it hit the fault, so the salvage starts from nothing.
  in.rows.clear();
  // With ten rows and a fault at the fifth, this pass yields rows 1 to 4 and the descending one 10
  // to 6; together they lose only the fifth.
  const bool forward = ReadRows(db, "SELECT key, kind, value FROM prefs ORDER BY rowid", in.rows);
  // A missing table is not a reading fault: a foreign file simply has no rows to carry over, and
  // must not count as partly unreadable.
  const bool noTable = !forward && std::string_view(sqlite3_errmsg(db)).find("no such table") != std::string_view::npos;
  // Even when the far end reads, rows between the two faults may be lost.
  if (!forward && !noTable) ReadRows(db, "SELECT key, kind, value FROM prefs ORDER BY rowid DESC", in.rows);
  in.someUnreadable = !forward && !noTable;
  Rows meta;
  // Read into a separate map, so that a read that breaks off halfway does not replace what is
  // already in `in.meta`.
  if (ReadRows(db, "SELECT name, 'string', value FROM prefs_meta", meta)) in.meta = std::move(meta);
}

// Returns an open connection the caller must close, or null with the reason in `rc`. Opening alone
// hardly touches the file, so a small query is run to see whether it can be read.
sqlite3* OpenReadOnly(const std::string& file, int& rc) {
  sqlite3* db = nullptr;
  rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, kOpenBusyMs);
    // A store in WAL mode in a directory we cannot write: read it as it stands.
    int probe = SQLITE_OK;
    QueryText(db, "SELECT count(*) FROM sqlite_master", &probe);
    // Only cannot-open leads to the second try. Any other error comes back with the connection,
    // and SchemaProblem meets it again and reports it.
    if ((probe & 0xFF) != SQLITE_CANTOPEN) return db;
    sqlite3_close(db);
    db = nullptr;
    const std::string uri = "file:" + file + "?immutable=1";
    rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK) return db;
  }
  // SQLite usually hands out a handle even when opening fails, and it has to be closed; closing
  // null does nothing.
  sqlite3_close(db);
  return nullptr;
}

// Goes from cheap to thorough: open, table layout, integrity check, file length, then the rows.
// Damaged leads to a salvage where the tables could be listed; Unreadable means the contents are
// unknown, so Open must not replace the file.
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
    // A sound file answers with the single row "ok". Otherwise the first row is the first finding,
    // and it ends up in `why`.
    if (check && *check == "ok") {
      const std::optional<std::string> pages = QueryText(db, "PRAGMA page_count");
      const std::optional<std::string> size = QueryText(db, "PRAGMA page_size");
      // Pages still in the write-ahead log are not in the file yet.
      struct stat st, wal;
      const bool walPages = stat((file + "-wal").c_str(), &wal) == 0 && wal.st_size > 0;
      // Three pages of 4096 bytes need 12288 bytes, so a file of 8192 bytes has been cut off. With
      // a log beside it the count may include pages not yet copied, and the comparison would blame
      // a good file.
      if (!walPages && pages && size && stat(file.c_str(), &st) == 0 &&
          static_cast<long long>(st.st_size) < std::atoll(pages->c_str()) * std::atoll(size->c_str())) {
        check = "the file is shorter than its pages";
      }
    }
    if (!check || *check != "ok") {
      // An answer other than "ok" is damage. No answer at all is damage only if the error code
      // says so; a lock, for instance, makes it Unreadable.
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

// "prefs.sqlite.damaged-20261224-231500" (a counter added if it is taken).
std::string AsideName(const std::string& file) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string name = file + ".damaged-" + stamp;
  struct stat st;
  // The counter starts at 2, so a second copy within the same second ends in "-2". rename would
  // otherwise replace the earlier copy.
  for (int n = 2; stat(name.c_str(), &st) == 0; ++n) name = file + ".damaged-" + stamp + "-" + std::to_string(n);
  return name;
}

// ---- the writer's connection ------------------------------------------------------

void Disconnect() {
  if (gDb) sqlite3_close(gDb);
  gDb = nullptr;
}

// Does nothing when already connected. Open calls it before the writer starts and Commit before
// each batch, so a connection that failed at Open is tried again with the next batch.
bool Connect(std::string& error) {
  if (gDb) return true;
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(gPath.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return false;
  }
  sqlite3_busy_timeout(db, kWriteBusyMs);
  // The file was checked at Open (or is new): only now is its journal mode set.
  if (!Exec(db, "PRAGMA journal_mode=WAL") || !Exec(db, "PRAGMA synchronous=FULL") || !Exec(db, kSchema)) {
    error = sqlite3_errmsg(db);
    sqlite3_close(db);
    return false;
  }
  gDb = db;
  return true;
}

// The reset lets the same prepared statement run again for the next row of the batch.
bool Step(sqlite3_stmt* s) {
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE;
}

// Writes one batch in one transaction; false (nothing written) on a failure.
bool Commit(const Queue& batch, std::string& error) {
  if (!Connect(error)) return false;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* del = nullptr;
  sqlite3_stmt* meta = nullptr;
  // IMMEDIATE takes the write lock now, so another process holding it shows here, after at most
  // kWriteBusyMs, and not in the middle of the batch.
  bool ok = Exec(gDb, "BEGIN IMMEDIATE") &&
            sqlite3_prepare_v2(gDb, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", -1, &put,
                               nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(gDb, "DELETE FROM prefs WHERE key = ?1", -1, &del, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(gDb, "INSERT OR REPLACE INTO prefs_meta (name, value) VALUES (?1, ?2)", -1, &meta,
                               nullptr) == SQLITE_OK;
  for (auto it = batch.begin(); ok && it != batch.end(); ++it) {
    const auto& [isMeta, key] = it->first;
    const Change& c = it->second;
    // A null pointer would bind SQL NULL, so empty texts point at a literal.
    const char* keyBytes = key.empty() ? "" : key.data();
    // Meta changes have to carry a value: `c` is used here without a check, and neither Open nor
    // SetMeta queues a deletion for them.
    if (isMeta) {
      sqlite3_bind_text(meta, 1, keyBytes, static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_blob(meta, 2, c->s.empty() ? "" : c->s.data(), static_cast<int>(c->s.size()), SQLITE_STATIC);
      ok = Step(meta);
    } else if (!c) {
      // Bound as a blob, like the key in the insert. SQLite never finds a text equal to a blob, so
      // a key bound as text would delete nothing.
      sqlite3_bind_blob(del, 1, keyBytes, static_cast<int>(key.size()), SQLITE_STATIC);
      ok = Step(del);
    } else {
      sqlite3_bind_blob(put, 1, keyBytes, static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_text(put, 2, c->isInt ? "int" : "string", -1, SQLITE_STATIC);
      if (c->isInt) sqlite3_bind_int64(put, 3, c->i);
      else sqlite3_bind_text(put, 3, c->s.empty() ? "" : c->s.data(), static_cast<int>(c->s.size()), SQLITE_STATIC);
      ok = Step(put);
    }
  }
  ok = ok && Exec(gDb, "COMMIT");
  // The message has to be taken before the statements are finalized and the rollback runs, since
  // later calls on the connection replace it.
  if (!ok) error = sqlite3_errmsg(gDb);
  sqlite3_finalize(put);
  sqlite3_finalize(del);
  sqlite3_finalize(meta);
  if (!ok) {
    Exec(gDb, "ROLLBACK");
    // A connection that lost its file (removed, remounted) is opened again.
    const int code = sqlite3_errcode(gDb) & 0xFF;
    if (code == SQLITE_IOERR || code == SQLITE_CANTOPEN || code == SQLITE_READONLY) Disconnect();
  }
  return ok;
}

// Holds gMu except during Commit and the checkpoint, so a setter on the main thread waits for
// neither.
void WriterLoop() {
  std::unique_lock lock(gMu);
  int backoffMs = 0;
  for (;;) {
    // A stop is looked at only when nothing is left to do, so closing first drains the queue and
    // any wanted checkpoint.
    if (gQueue.empty() && !gCheckpointWanted) {
      if (gStop) break;
      gCv.wait(lock, [] { return gStop || !gQueue.empty() || gCheckpointWanted; });
      continue;
    }
    if (gQueue.empty()) {  // only a checkpoint is asked for
      lock.unlock();
      // Without a connection there is no log to fold, and the request simply ends.
      if (gDb) sqlite3_wal_checkpoint_v2(gDb, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
      lock.lock();
      // Cleared after the checkpoint, not before, so WaitIdle does not return while it is still
      // running.
      gCheckpointWanted = false;
      gCv.notify_all();
      continue;
    }
    Queue batch = std::move(gQueue);
    // A moved-from map has no guaranteed contents, so it is emptied explicitly before setters fill
    // it again.
    gQueue.clear();
    gInFlight = batch.size();
    lock.unlock();
    std::string error;
    const bool ok = Commit(batch, error);
    lock.lock();
    gInFlight = 0;
    if (ok) {
      if (gFailing) Log::Info("prefs: %s can be written again; everything kept is saved", gPath.c_str());
      gFailing = false;
      backoffMs = 0;
      gCv.notify_all();
      continue;
    }
    // Keep the batch, under anything set since (newer values win).
    for (auto& [k, c] : batch) gQueue.try_emplace(k, std::move(c));
    // Logged once per run of failures; the next successful commit clears the flag and logs the
    // recovery.
    if (!gFailing) {
      Log::Error("prefs: cannot save to %s (%s); %zu values are kept in memory and saving is retried",
                 gPath.c_str(), error.c_str(), gQueue.size());
    }
    gFailing = true;
    Tell(gToldCannotSave, kNoticeCannotSave);
    // The pauses run 50, 100, 200, 400, 800, 1600 and then 2000 ms, and start at 50 again after a
    // success.
    backoffMs = std::min(kMaxBackoffMs, backoffMs == 0 ? 50 : backoffMs * 2);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(backoffMs);
    if (gStop) {
      // Past the deadline the rest is given up, as the main thread is waiting in join. Before it,
      // the next pause is shortened to end at the deadline.
      if (std::chrono::steady_clock::now() >= gStopDeadline) {
        Log::Error("prefs: %zu values could not be saved to %s before exit", gQueue.size(), gPath.c_str());
        gQueue.clear();
        break;
      }
      until = std::min(until, gStopDeadline);
    }
    // New changes do not end the pause; they gather in the queue and go out with the next attempt.
    gCv.wait_until(lock, until, [] { return gStop && std::chrono::steady_clock::now() >= gStopDeadline; });
  }
  gCv.notify_all();
}

// Sets the deadline and the flag under the lock, so the writer sees both or neither. The lock is
// released before join, because the writer needs it to finish.
void StopWriter() {
  if (!gWriter.joinable()) return;
  {
    std::lock_guard lock(gMu);
    gStop = true;
    gStopDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(gCloseWaitMs);
  }
  gCv.notify_all();
  gWriter.join();
}

// The order matters: only after the join may this thread use gDb. The maps keep their contents,
// but with gOpen false the next access opens the data dir's store and reads it anew.
void CloseAll() {
  StopWriter();
  Disconnect();
  std::lock_guard lock(gMu);
  gQueue.clear();
  gStop = false;
  gCheckpointWanted = false;
  gFailing = false;
  gOpen = false;
}

// Closed at exit too: the queue is saved and the log folded into the file.
struct AtExit {
  // Globals are destroyed in reverse order of definition. This object comes after the mutex, queue
  // and thread it uses, so they still exist here, and the thread is joined before its own
  // destructor, which would terminate the program.
  ~AtExit() { CloseAll(); }
} gAtExit;

// A newer change replaces one still waiting for the same key, so three quick SetInt calls may
// reach the disk as one row. Once writes are refused the change stays in memory only.
void Enqueue(bool meta, std::string_view key, Change c) {
  if (gRefused) return;
  {
    std::lock_guard lock(gMu);
    gQueue.insert_or_assign({meta, std::string(key)}, std::move(c));
  }
  gCv.notify_all();
}

bool EnsureOpen() {
  if (gOpen) return true;
  const std::string& dir = Paths::DataDir();
  Paths::EnsureDir(dir);
  PrefsStore::Open(dir);
  return gOpen;
}

// The pointer leads into gValues and holds until that key is deleted or the store is opened again;
// callers copy the value out at once.
const Value* Find(std::string_view key) {
  if (!EnsureOpen()) return nullptr;
  auto it = gValues.find(key);
  return it == gValues.end() ? nullptr : &it->second;
}

}  // namespace

bool PrefsStore::Open(const std::string& dataDir) {
  // Has to come before gPath changes: the old writer still saves its queue to the old path.
  CloseAll();
  gValues.clear();
  gMeta.clear();
  gRefused = false;
  gAside.clear();
  gUnreadableRows = false;
  {
    std::lock_guard lock(gMu);
    gNotices.clear();
    gToldDamaged = gToldCannotSave = gToldRefused = false;
  }
  gPath = (dataDir.empty() ? std::string(".") : dataDir) + "/" + kFileName;
  gOpen = true;

  bool fine = true;
  struct stat st;
  if (stat(gPath.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      // Not ours to move: nothing is read, and nothing is written over it.
      Log::Error("prefs: %s is not a file; this session's progress is kept in memory only", gPath.c_str());
      // Returning here leaves no writer thread, while gOpen is already true, so the session runs
      // on the maps alone.
      RefuseWrites("the store's path is taken by something that is not a file", "the save file's place is taken.");
      return false;
    }
    Inspection in = Inspect(gPath);
    if (in.found == Found::Unreadable) {
      // Locked or not readable: it may hold good progress, so it is never written.
      Log::Error("prefs: cannot read %s (%s); it is left untouched and this session's values are kept in memory",
                 gPath.c_str(), in.why.c_str());
      RefuseWrites("the stored progress could not be read", "the saved progress could not be read.");
      return false;
    }
    if (in.found == Found::Damaged) {
      const std::string aside = AsideName(gPath);
      if (std::rename(gPath.c_str(), aside.c_str()) != 0) {
        Log::Error("prefs: %s is damaged (%s) and cannot be moved aside; it is left untouched", gPath.c_str(),
                   in.why.c_str());
        // What was salvaged still serves this session, even though it cannot be written anywhere.
        gValues = std::move(in.rows);
        gMeta = std::move(in.meta);
        RefuseWrites("the damaged store cannot be kept aside", "the damaged save file cannot be set aside.");
        return false;
      }
      // SQLite finds these files by the name of the database. Moved along, they stay with the
      // copy, and none is left for the fresh store to take as its own.
      for (const char* side : {"-wal", "-shm", "-journal"}) {
        const std::string from = gPath + side;
        if (stat(from.c_str(), &st) == 0) std::rename(from.c_str(), (aside + side).c_str());
      }
      gAside = aside;
      gUnreadableRows = in.someUnreadable;
      Log::Error("prefs: %s is damaged (%s); kept as %s, a fresh store holds the %zu rows that could be read%s",
                 gPath.c_str(), in.why.c_str(), aside.c_str(), in.rows.size(),
                 in.someUnreadable ? " (some could not)" : "");
      {
        std::lock_guard lock(gMu);
        Tell(gToldDamaged, kNoticeDamaged);
        // The fresh file starts empty, so the salvaged rows are queued like ordinary changes and
        // the writer puts them into it.
        for (const auto& [k, v] : in.rows) gQueue.insert_or_assign({false, k}, v);
        for (const auto& [k, v] : in.meta) gQueue.insert_or_assign({true, k}, v);
      }
      fine = false;
    }
    gValues = std::move(in.rows);
    gMeta = std::move(in.meta);
  }
  std::string error;
  if (!Connect(error)) {
    Log::Error("prefs: cannot open %s for writing (%s); this session's values are kept in memory and saving is "
               "retried", gPath.c_str(), error.c_str());
    std::lock_guard lock(gMu);
    Tell(gToldCannotSave, kNoticeCannotSave);
    fine = false;
  }
  // Started last, since from here on gDb belongs to the writer.
  gWriter = std::thread(WriterLoop);
  return fine;
}

void PrefsStore::Close() { CloseAll(); }
bool PrefsStore::IsOpen() { return gOpen; }
std::string PrefsStore::FilePath() { return gPath; }

std::string PrefsStore::GetString(std::string_view key, std::string_view fallback) {
  const Value* v = Find(key);
  return v && !v->isInt ? v->s : std::string(fallback);
}

int PrefsStore::GetInt(std::string_view key, int fallback) {
  const Value* v = Find(key);
  // Rows hold 64 bits, so a stored 3000000000 does not fit an int and reads as the fallback
  // instead of being cut down.
  if (!v || !v->isInt || v->i < std::numeric_limits<int>::min() || v->i > std::numeric_limits<int>::max()) {
    return fallback;
  }
  return static_cast<int>(v->i);
}

bool PrefsStore::HasKey(std::string_view key) { return Find(key) != nullptr; }

void PrefsStore::SetString(std::string_view key, std::string_view value) {
  if (!EnsureOpen()) return;
  Value v;
  v.s = value;
  gValues.insert_or_assign(std::string(key), v);
  Enqueue(false, key, std::move(v));
}

void PrefsStore::SetInt(std::string_view key, int value) {
  if (!EnsureOpen()) return;
  Value v;
  v.isInt = true;
  v.i = value;
  gValues.insert_or_assign(std::string(key), v);
  Enqueue(false, key, std::move(v));
}

void PrefsStore::DeleteKey(std::string_view key) {
  if (!EnsureOpen()) return;
  auto it = gValues.find(key);
  if (it != gValues.end()) gValues.erase(it);
  // Queued even if the key is not in memory; it also replaces a value for the key that still waits
  // to be written.
  Enqueue(false, key, std::nullopt);
}

void PrefsStore::Flush() {
  if (!gOpen || gRefused) return;
  {
    std::lock_guard lock(gMu);
    gCheckpointWanted = true;
  }
  gCv.notify_all();
}

bool PrefsStore::WaitIdle(int timeoutMs) {
  std::unique_lock lock(gMu);
  // Without a writer nothing would ever signal, so the answer is given at once. After a refusal at
  // Open the queue is empty and this is true.
  if (!gWriter.joinable()) return gQueue.empty();
  return gCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [] { return gQueue.empty() && gInFlight == 0 && !gCheckpointWanted; });
}

void PrefsStore::SetCloseWait(int ms) { gCloseWaitMs = ms; }

std::vector<std::string> PrefsStore::Keys() {
  std::vector<std::string> keys;
  if (!EnsureOpen()) return keys;
  for (const auto& [k, v] : gValues) keys.push_back(k);
  return keys;
}

std::optional<std::string> PrefsStore::GetMeta(std::string_view name) {
  if (!EnsureOpen()) return std::nullopt;
  auto it = gMeta.find(name);
  if (it == gMeta.end()) return std::nullopt;
  return it->second.s;
}

void PrefsStore::SetMeta(std::string_view name, std::string_view value) {
  if (!EnsureOpen()) return;
  Value v;
  v.s = value;
  gMeta.insert_or_assign(std::string(name), v);
  Enqueue(true, name, std::move(v));
}

void PrefsStore::RefuseWrites(const std::string& why, const std::string& playerWhy) {
  // The first reason stands; a later call neither logs nor tells the player anything.
  if (gRefused) return;
  gRefused = true;
  Log::Error("prefs: nothing is written to %s this session: %s", gPath.c_str(), why.c_str());
  std::lock_guard lock(gMu);
  // Drops the changes not yet taken by the writer. The maps are left alone, so getters still
  // return them.
  gQueue.clear();
  if (!gToldRefused) {
    gToldRefused = true;
    gNotices.push_back(kNoticeRefused + playerWhy);
  }
}

bool PrefsStore::writesRefused() { return gRefused; }

int PrefsStore::PendingWrites() {
  std::lock_guard lock(gMu);
  return static_cast<int>(gQueue.size() + gInFlight);
}

bool PrefsStore::saveFailing() {
  std::lock_guard lock(gMu);
  return gFailing;
}

std::string PrefsStore::keptAsidePath() { return gAside; }
bool PrefsStore::someRowsUnreadable() { return gUnreadableRows; }

std::string PrefsStore::TakePlayerNotice() {
  std::lock_guard lock(gMu);
  if (gNotices.empty()) return "";
  std::string n = std::move(gNotices.front());
  gNotices.erase(gNotices.begin());
  return n;
}

}  // namespace dl
