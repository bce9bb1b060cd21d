/*
 * Answers sign-in and score requests on the device. Answers wait in a queue with a due time and
 * run from Pump; scores and replay links wait in a second queue that WriteUnsaved drains in order
 * through Apply, which opens the SQLite file on demand. A refused write stays at the front and
 * starts a growing pause, after which Pump tries again. The record of the last reported score lets
 * AttachReplay find it, whether its row exists yet or not. Activate belongs before Authenticate,
 * since it sets the user and the delay, and scores are taken only while signed in.
 */
#include "engine/gameservices/LocalGameServices.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"

namespace dl {

namespace {
GameServices* gInstalled = nullptr;

// Runs at each opening, hence IF NOT EXISTS. OpenFile adds the replay column afterwards, to new
// and old files alike. The index matches the board filter and score order of TopScores.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS scores ("
    " id INTEGER PRIMARY KEY,"
    " leaderboard TEXT NOT NULL,"
    " user TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " time TEXT NOT NULL DEFAULT (datetime('now')));"
    "CREATE INDEX IF NOT EXISTS scores_by_board ON scores (leaderboard, score DESC);";

constexpr int kBusyMs = 100;        // on the frame thread, at a run's end: short, since it retries
constexpr int kMaxBackoffMs = 2000;  // between retries of refused writes

constexpr const char* kNoticeDamaged =
    "The saved scores were damaged. A copy was kept, and new scores are saved from now on.";
constexpr const char* kNoticeCannotSave =
    "Scores cannot be saved right now. They are kept and will be saved as soon as the device allows.";

bool IsDamageCode(int rc) {
  // Extended result codes keep the primary one in the low byte: 267 & 0xFF is 11, SQLITE_CORRUPT.
  // A busy or full database is not in this list, so it leads to a retry and its file stays where
  // it is.
  const int primary = rc & 0xFF;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// A prepared statement that finalises itself.
struct Statement {
  sqlite3_stmt* s = nullptr;
  Statement(sqlite3* db, const char* sql) {
    // A failed prepare leaves null, which the bool test reports and which sqlite3_finalize accepts
    // as a no-op.
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) s = nullptr;
  }
  ~Statement() { sqlite3_finalize(s); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return s != nullptr; }
};

std::string Column(sqlite3_stmt* s, int i) {
  // SQL NULL comes back as a null pointer, so a row without a replay reads as "".
  const unsigned char* t = sqlite3_column_text(s, i);
  return t ? reinterpret_cast<const char*>(t) : "";
}
// The race's replay came later than the first databases: an older file gets
// the column on opening, its rows pointing to none.
bool HasReplayColumn(sqlite3* db) {
  Statement q(db, "SELECT 1 FROM pragma_table_info('scores') WHERE name = 'replay'");
  return q && sqlite3_step(q.s) == SQLITE_ROW;
}
}  // namespace

GameServices& GameServices::Get() { return gInstalled ? *gInstalled : LocalGameServices::Instance(); }

void GameServices::Install(GameServices* services) { gInstalled = services; }

LocalGameServices& LocalGameServices::Instance() {
  static LocalGameServices local;
  return local;
}

LocalGameServices::LocalGameServices() = default;

LocalGameServices::~LocalGameServices() { Reset(); }

void LocalGameServices::Reset() {
  // Comes before anything is cleared, because the write needs the queue and perhaps the open
  // database. It ignores the current pause, which is checked in Pump.
  if (!unsaved_.empty()) WriteUnsaved();  // a last try
  if (!unsaved_.empty())
    Log::Error("game services: %zu score writes could not be saved before closing", unsaved_.size());
  unsaved_.clear();
  backoffMs_ = 0;
  retryAt_ = 0;
  notices_.clear();
  toldDamaged_ = toldLocked_ = false;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  dbPath_.clear();
  lastStored_ = {};
  activated_ = authenticated_ = signingIn_ = false;
  // Waiting sign-in callers and queued answers are dropped here without being called.
  waiting_.clear();
  pending_.clear();
}

void LocalGameServices::Activate() {
  activated_ = true;
  delay_ = Settings::GetDouble("services_delay", kDefaultDelay);
  // A delay outside 0 to 60 seconds falls back to the default rather than to the nearest limit: 75
  // gives 0.4.
  if (delay_ < 0 || delay_ > 60) delay_ = kDefaultDelay;
  user_ = Settings::GetString("services_user", "Player");
  Log::Info("game services: local platform active (scores in %s/scores.sqlite)", Paths::DataDir().c_str());
}

void LocalGameServices::Later(std::function<void()> run) {
  // Appending keeps the queue in due order while the delay stays the same and the clock does not
  // run back; Pump stops at the first entry not yet due. Even a zero delay goes through the queue,
  // so the answer does not run inside the caller's own call.
  pending_.push_back({Time::unscaledTime() + delay_, std::move(run)});
}

void LocalGameServices::Pump() {
  const double now = Time::unscaledTime();
  if (!unsaved_.empty() && now >= retryAt_) WriteUnsaved();
  // Answers may queue more (a sign-in that opens the screen): take the due ones first.
  size_t due = 0;
  while (due < pending_.size() && pending_[due].due <= now) ++due;
  for (size_t i = 0; i < due; ++i) {
    // Moved out and removed before it runs, since the call may append to this same queue.
    std::function<void()> run = std::move(pending_.front().run);
    pending_.pop_front();
    run();
  }
}

void LocalGameServices::Authenticate(Answer done) {
  if (!activated_) Log::Warn("game services: sign-in before the platform was activated");
  // Added before the check below, so a second caller during a sign-in joins the list and gets the
  // same answer.
  waiting_.push_back(std::move(done));
  if (signingIn_) return;  // the answer under way answers every caller
  signingIn_ = true;
  Later([this] {
    // Ends the sign-in for all waiting callers. A refusal also ends an earlier sign-in. The
    // consent presenter may keep this and call it later; until then further callers just join the
    // list.
    auto finish = [this](bool ok) {
      signingIn_ = false;
      authenticated_ = ok;
      std::vector<Answer> callers;
      // The flag is cleared and the list emptied before any caller runs, so a callback that signs
      // in again starts a new round and does not alter the list being walked.
      callers.swap(waiting_);
      for (Answer& a : callers)
        if (a) a(ok);
    };
    // Read when the answer is due, so a change made during the delay still counts.
    const std::string mode = Settings::GetString("services_signin", "accept");
    if (mode == "ask") {
      if (askConsent_) askConsent_(finish);
      else finish(false);
    } else {
      if (mode != "accept" && mode != "refuse")
        Log::Warn("game services: services_signin \"%s\" is not accept, refuse or ask; refusing", mode.c_str());
      finish(mode == "accept");
    }
  });
}

void LocalGameServices::ShowLeaderboardUI() {
  if (showBoard_) showBoard_();
  else Log::Warn("game services: no leaderboard screen to show");
}

// Sets db_ only after the check and the schema have succeeded. On failure the handle is closed and
// `code` tells OpenDatabase whether the file is damaged or merely unavailable.
bool LocalGameServices::OpenFile(const std::string& path, std::string& error, int& code) {
  sqlite3* db = nullptr;
  code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](int rc) {
    code = rc;
    // SQLite usually gives a handle even when opening fails, and it holds the message, so this is
    // read before closing. A null handle means it could not be allocated.
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);  // closed once a statement still open is finalised
    return false;
  };
  if (code != SQLITE_OK) return fail(code);
  sqlite3_busy_timeout(db, kBusyMs);
  // A damaged file shows here (a file that is no database fails to prepare).
  {
    Statement check(db, "PRAGMA quick_check");
    if (!check) return fail(sqlite3_errcode(db));
    const int rc = sqlite3_step(check.s);
    if (rc != SQLITE_ROW) return fail(rc);
    const std::string answer = Column(check.s, 0);
    // The check reports damage as an ordinary row of text, so the step itself succeeds.
    // SQLITE_CORRUPT is set by hand below; otherwise OpenDatabase would not see this as damage.
    if (answer != "ok") {
      error = "integrity check: " + answer.substr(0, answer.find('\n'));
      code = SQLITE_CORRUPT;
      sqlite3_close_v2(db);  // closed once a statement still open is finalised
      return false;
    }
  }
  // The order matters: the schema has to create the table before the column test and ALTER TABLE
  // can work on it.
  if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
      (!HasReplayColumn(db) &&
       sqlite3_exec(db, "ALTER TABLE scores ADD COLUMN replay TEXT", nullptr, nullptr, nullptr) != SQLITE_OK)) {
    return fail(sqlite3_errcode(db));
  }
  db_ = db;
  return true;
}

void LocalGameServices::SetAside(const std::string& path, const std::string& why) {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  dbPath_.clear();
  const std::string aside = Paths::AsideName(path, "damaged");
  // The handle is closed before the file is renamed. If the rename fails, no player notice is
  // queued and the file stays in place.
  if (std::rename(path.c_str(), aside.c_str()) != 0) {
    Log::Error("game services: the score database %s is damaged (%s) and cannot be moved aside", path.c_str(),
               why.c_str());
    return;
  }
  struct stat st;
  // The side files follow the database under its new name: they may hold changes not yet in the
  // main file, and a fresh database must not find an old -wal beside it.
  for (const char* side : {"-wal", "-shm", "-journal"}) {
    const std::string from = path + side;
    if (stat(from.c_str(), &st) == 0) std::rename(from.c_str(), (aside + side).c_str());
  }
  Log::Error("game services: the score database %s is damaged (%s); kept as %s, a fresh one is started",
             path.c_str(), why.c_str(), aside.c_str());
  if (!toldDamaged_) notices_.emplace_back(kNoticeDamaged);
  toldDamaged_ = true;
}

bool LocalGameServices::OpenDatabase() {
  const std::string path = Paths::DataDir() + "/scores.sqlite";
  // The path is built anew at each call, so a changed data dir closes the old database and opens
  // the one there.
  if (db_ && path == dbPath_) return true;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  dbPath_.clear();
  std::string error;
  int code = SQLITE_OK;
  bool ok = OpenFile(path, error, code);
  // Damage alone earns a second try, on a fresh file once the old one is out of the way. A lock or
  // disk error returns false with the file untouched.
  if (!ok && IsDamageCode(code)) {
    SetAside(path, error);
    ok = OpenFile(path, error, code);
  }
  if (!ok) {
    // Locked by another process, or a disk that refuses: the caller keeps its write and retries.
    if (backoffMs_ == 0) Log::Warn("game services: cannot use the score database %s: %s", path.c_str(), error.c_str());
    return false;
  }
  dbPath_ = path;
  return true;
}

// Performs one queued write and returns false if it has to stay queued. Id 0 inserts a new score;
// any other id sets the replay of that row.
bool LocalGameServices::Apply(Write& w) {
  if (!OpenDatabase()) return false;
  bool ok = false;
  if (w.id == 0) {
    Statement insert(db_, "INSERT INTO scores (leaderboard, user, score, replay) VALUES (?1, ?2, ?3, ?4)");
    ok = insert && sqlite3_bind_text(insert.s, 1, w.leaderboard.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
         sqlite3_bind_text(insert.s, 2, w.user.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
         sqlite3_bind_int64(insert.s, 3, w.score) == SQLITE_OK &&
         (w.replay.empty() ? sqlite3_bind_null(insert.s, 4)
                           : sqlite3_bind_text(insert.s, 4, w.replay.c_str(), -1, SQLITE_TRANSIENT)) == SQLITE_OK &&
         sqlite3_step(insert.s) == SQLITE_DONE;
    // Keeps the new row's id for AttachReplay. Older scores drained from the queue lack the `last`
    // mark, so they do not displace the newest one.
    if (ok && w.last) lastStored_ = {sqlite3_last_insert_rowid(db_), w.score, w.leaderboard, true};
  } else {
    Statement update(db_, "UPDATE scores SET replay = ?1 WHERE id = ?2");
    ok = update && sqlite3_bind_text(update.s, 1, w.replay.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
         sqlite3_bind_int64(update.s, 2, w.id) == SQLITE_OK && sqlite3_step(update.s) == SQLITE_DONE;
  }
  if (!ok) {
    // Code and message are copied first, because SetAside closes the connection they come from.
    const int code = sqlite3_errcode(db_);
    const std::string why = sqlite3_errmsg(db_);
    if (backoffMs_ == 0)
      Log::Warn("game services: the score %lld was not stored yet: %s", static_cast<long long>(w.score), why.c_str());
    // The conditional makes a temporary copy of the path, so SetAside can clear dbPath_ without
    // emptying its own argument.
    if (IsDamageCode(code)) SetAside(dbPath_.empty() ? Paths::DataDir() + "/scores.sqlite" : dbPath_, why);
  }
  return ok;
}

void LocalGameServices::WriteUnsaved() {
  while (!unsaved_.empty()) {
    if (!Apply(unsaved_.front())) {
      // A pause of 0 means no trouble so far, so the log line and the notice come with the first
      // failure of a series, not with each retry.
      if (backoffMs_ == 0) {
        Log::Error("game services: %zu score writes are kept in memory and retried", unsaved_.size());
        if (!toldLocked_) notices_.emplace_back(kNoticeCannotSave);
        toldLocked_ = true;
      }
      // The pauses run 50, 100, 200, 400, 800, 1600 and then 2000 ms, where doubling to 3200 meets
      // the cap.
      backoffMs_ = std::min(kMaxBackoffMs, backoffMs_ == 0 ? 50 : backoffMs_ * 2);
      retryAt_ = Time::unscaledTime() + backoffMs_ / 1000.0;
      return;
    }
    // Removed only after Apply succeeded, so a refused write keeps its place and later ones wait
    // behind it.
    unsaved_.pop_front();
  }
  if (backoffMs_ != 0) Log::Info("game services: the score database takes writes again; every kept score is saved");
  backoffMs_ = 0;
}

void LocalGameServices::ReportScore(int64_t score, const std::string& leaderboard, Answer done) {
  bool ok = false;
  if (authenticated_) {
    // At most one queued write carries the mark, so a replay attached later goes to the newest
    // score.
    for (Write& w : unsaved_) w.last = false;
    unsaved_.push_back({0, leaderboard, user_, score, "", true});
    // Set before the write is tried: Apply replaces it with the row id and written = true, which a
    // later assignment would undo.
    lastStored_ = {0, score, leaderboard, false};
    if (backoffMs_ == 0) WriteUnsaved();  // else the retry in Pump takes it in turn
    ok = true;  // stored, or kept until the database takes it
  }
  // True means the score was accepted, perhaps still in memory. Signed out, nothing is queued and
  // the answer is false.
  Later([done = std::move(done), ok] {
    if (done) done(ok);
  });
}

std::string LocalGameServices::TakePlayerNotice() {
  if (notices_.empty()) return "";
  std::string n = std::move(notices_.front());
  notices_.erase(notices_.begin());
  return n;
}

std::vector<ScoreEntry> LocalGameServices::TopScores(const std::string& leaderboard, int count) {
  std::vector<ScoreEntry> out;
  if (!OpenDatabase()) return out;
  // Equal scores are ordered by id, earlier row first: 500 (id 3), 500 (id 7) and 800 (id 9) come
  // out as ids 9, 3, 7. Scores still waiting in memory are not included.
  Statement q(db_, "SELECT user, score, time, replay FROM scores WHERE leaderboard = ?1 "
                   "ORDER BY score DESC, id LIMIT ?2");
  if (!q) return out;
  sqlite3_bind_text(q.s, 1, leaderboard.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(q.s, 2, count);
  while (sqlite3_step(q.s) == SQLITE_ROW)
    out.push_back({Column(q.s, 0), sqlite3_column_int64(q.s, 1), Column(q.s, 2), Column(q.s, 3)});
  return out;
}

ScoreEntry LocalGameServices::BestOf(const std::string& leaderboard, const std::string& user) {
  ScoreEntry best;
  // An empty name, which userName gives when signed out, returns the blank entry without opening
  // the database.
  if (user.empty() || !OpenDatabase()) return best;
  Statement q(db_, "SELECT user, score, time, replay FROM scores WHERE leaderboard = ?1 AND user = ?2 "
                   "ORDER BY score DESC, id LIMIT 1");
  if (!q) return best;
  sqlite3_bind_text(q.s, 1, leaderboard.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(q.s, 2, user.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(q.s) == SQLITE_ROW)
    best = {Column(q.s, 0), sqlite3_column_int64(q.s, 1), Column(q.s, 2), Column(q.s, 3)};
  return best;
}

bool LocalGameServices::AttachReplay(const std::string& leaderboard, int64_t score, const std::string& replay) {
  // Score and board must both match the last report, so a replay cannot land on another race's
  // score. An empty board name means nothing was reported since the start or the last Reset.
  if (lastStored_.leaderboard.empty() || lastStored_.score != score || lastStored_.leaderboard != leaderboard)
    return false;
  if (!lastStored_.written) {  // the score itself still waits: it takes the replay along
    for (Write& w : unsaved_)
      if (w.last) w.replay = replay;
    return true;
  }
  // The row exists, so the link is queued as an update of its id and gets the same retries as a
  // score. During a pause it waits for Pump.
  unsaved_.push_back({lastStored_.id, leaderboard, user_, score, replay, false});
  if (backoffMs_ == 0) WriteUnsaved();
  return true;
}

}  // namespace dl
