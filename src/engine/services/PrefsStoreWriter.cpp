// PrefsStoreWriter: the writer thread of the preference store. It commits
// the queue of changes in batches (WAL, synchronous FULL), keeps a batch the
// disk refused and retries it with a growing pause, and folds the log into
// the file when asked. The player's notices about the store wait here too,
// since the thread raises them.
//
// [SECTION] State
// [SECTION] The connection and one commit
// [SECTION] The writer thread
// [SECTION] The queue, as the store sees it

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/services/PrefsStoreInternal.h"

namespace dl::prefs {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key BLOB PRIMARY KEY NOT NULL,"
    " kind TEXT NOT NULL CHECK (kind IN ('int', 'string')),"
    " value NOT NULL);"
    "CREATE TABLE IF NOT EXISTS prefs_meta (name TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL);";

constexpr int kWriteBusyMs = 250;   // the writer thread; it retries anyway
constexpr int kMaxBackoffMs = 2000;

constexpr const char* kNoticeCannotSave =
    "Progress cannot be saved right now. It is kept and will be saved as soon as the device allows.";

// =============================================================================
// [SECTION] State
// =============================================================================

std::string gPath;  // set by Connect before the writer runs

// Shared with the writer thread, under gMu.
std::mutex gMu;
std::condition_variable gCv;
Queue gQueue;
std::size_t gInFlight = 0;
bool gCheckpointWanted = false;
bool gStop = false;
bool gFailing = false;
std::chrono::steady_clock::time_point gStopDeadline;
std::vector<std::string> gNotices;  // waiting for TakeNotice
bool gTold[3] = {false, false, false};  // by Notice
std::thread gWriter;

// The writer's connection (writer thread only once it runs).
sqlite3* gDb = nullptr;

void TellLocked(Notice kind, std::string text) {  // under gMu
  bool& told = gTold[static_cast<int>(kind)];
  if (told) return;
  told = true;
  gNotices.push_back(std::move(text));
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// =============================================================================
// [SECTION] The connection and one commit
// =============================================================================

void Disconnect() {
  if (gDb) sqlite3_close(gDb);
  gDb = nullptr;
}

bool ConnectToPath(std::string& error) {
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

bool Step(sqlite3_stmt* s) {
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE;
}

// Writes one batch in one transaction; false (nothing written) on a failure.
bool Commit(const Queue& batch, std::string& error) {
  if (!ConnectToPath(error)) return false;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* del = nullptr;
  sqlite3_stmt* meta = nullptr;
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
    if (isMeta) {
      sqlite3_bind_text(meta, 1, keyBytes, static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_blob(meta, 2, c->s.empty() ? "" : c->s.data(), static_cast<int>(c->s.size()), SQLITE_STATIC);
      ok = Step(meta);
    } else if (!c) {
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

// =============================================================================
// [SECTION] The writer thread
// =============================================================================

void WriterLoop() {
  std::unique_lock lock(gMu);
  int backoffMs = 0;
  for (;;) {
    if (gQueue.empty() && !gCheckpointWanted) {
      if (gStop) break;
      gCv.wait(lock, [] { return gStop || !gQueue.empty() || gCheckpointWanted; });
      continue;
    }
    if (gQueue.empty()) {  // only a checkpoint is asked for
      lock.unlock();
      if (gDb) sqlite3_wal_checkpoint_v2(gDb, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
      lock.lock();
      gCheckpointWanted = false;
      gCv.notify_all();
      continue;
    }
    Queue batch = std::move(gQueue);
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
    if (!gFailing) {
      Log::Error("prefs: cannot save to %s (%s); %zu values are kept in memory and saving is retried",
                 gPath.c_str(), error.c_str(), gQueue.size());
    }
    gFailing = true;
    TellLocked(Notice::CannotSave, kNoticeCannotSave);
    backoffMs = std::min(kMaxBackoffMs, backoffMs == 0 ? 50 : backoffMs * 2);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(backoffMs);
    if (gStop) {
      if (std::chrono::steady_clock::now() >= gStopDeadline) {
        Log::Error("prefs: %zu values could not be saved to %s before exit", gQueue.size(), gPath.c_str());
        gQueue.clear();
        break;
      }
      until = std::min(until, gStopDeadline);
    }
    gCv.wait_until(lock, until, [] { return gStop && std::chrono::steady_clock::now() >= gStopDeadline; });
  }
  gCv.notify_all();
}

}  // namespace

// =============================================================================
// [SECTION] The queue, as the store sees it
// =============================================================================

bool Connect(const std::string& file, std::string& error) {
  gPath = file;
  return ConnectToPath(error);
}

void StartWriter() { gWriter = std::thread(WriterLoop); }

void StopWriter(int closeWaitMs) {
  if (gWriter.joinable()) {
    {
      std::lock_guard lock(gMu);
      gStop = true;
      gStopDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(closeWaitMs);
    }
    gCv.notify_all();
    gWriter.join();
  }
  Disconnect();
  std::lock_guard lock(gMu);
  gQueue.clear();
  gStop = false;
  gCheckpointWanted = false;
  gFailing = false;
}

void Enqueue(bool meta, const std::string& key, Change c) {
  {
    std::lock_guard lock(gMu);
    gQueue.insert_or_assign({meta, key}, std::move(c));
  }
  gCv.notify_all();
}

void DropQueue() {
  std::lock_guard lock(gMu);
  gQueue.clear();
}

void WantCheckpoint() {
  {
    std::lock_guard lock(gMu);
    gCheckpointWanted = true;
  }
  gCv.notify_all();
}

bool WaitIdle(int timeoutMs) {
  std::unique_lock lock(gMu);
  if (!gWriter.joinable()) return gQueue.empty();
  return gCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [] { return gQueue.empty() && gInFlight == 0 && !gCheckpointWanted; });
}

int Pending() {
  std::lock_guard lock(gMu);
  return static_cast<int>(gQueue.size() + gInFlight);
}

bool Failing() {
  std::lock_guard lock(gMu);
  return gFailing;
}

void Tell(Notice kind, std::string text) {
  std::lock_guard lock(gMu);
  TellLocked(kind, std::move(text));
}

void ResetNotices() {
  std::lock_guard lock(gMu);
  gNotices.clear();
  for (bool& t : gTold) t = false;
}

std::string TakeNotice() {
  std::lock_guard lock(gMu);
  if (gNotices.empty()) return "";
  std::string n = std::move(gNotices.front());
  gNotices.erase(gNotices.begin());
  return n;
}

}  // namespace dl::prefs
