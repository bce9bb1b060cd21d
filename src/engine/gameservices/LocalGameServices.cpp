/*
 * Signs the player in and keeps reported scores in a local SQLite file, answering through a queue.
 * Authenticate and ReportScore hand closures to Later, which stamps them with a due time, and Pump
 * runs those that are due from the frame loop. Scores are written at once, and only the answer
 * waits. The database opens on first need and is shared by reporting, listing and replay linking.
 * ReportScore leaves the stored row's id in lastStored_, which AttachReplay needs, so a replay can
 * be attached only after its score.
 */
#include "engine/gameservices/LocalGameServices.h"

#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"

namespace dl {

namespace {
GameServices* gInstalled = nullptr;

// Runs at each opening, hence the IF NOT EXISTS. The time column fills itself in, so inserts leave
// it out, and the index serves the leaderboard query's order.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS scores ("
    " id INTEGER PRIMARY KEY,"
    " leaderboard TEXT NOT NULL,"
    " user TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " time TEXT NOT NULL DEFAULT (datetime('now')));"
    "CREATE INDEX IF NOT EXISTS scores_by_board ON scores (leaderboard, score DESC);";

// A prepared statement that finalises itself.
struct Statement {
  sqlite3_stmt* s = nullptr;
  Statement(sqlite3* db, const char* sql) {
    // A statement that fails to prepare stays null, which callers test through operator bool.
    // Finalising null does nothing, so the destructor needs no check.
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) s = nullptr;
  }
  ~Statement() { sqlite3_finalize(s); }
  // A copy would finalise the same statement twice.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return s != nullptr; }
};

// SQL NULL reads as an empty string, as in rows that never got a replay.
std::string Column(sqlite3_stmt* s, int i) {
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

// Queued answers and waiting callers are dropped without being called. The presenters, user name
// and delay stay as they were.
void LocalGameServices::Reset() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  dbPath_.clear();
  lastStored_ = {};
  activated_ = authenticated_ = signingIn_ = false;
  waiting_.clear();
  pending_.clear();
}

void LocalGameServices::Activate() {
  activated_ = true;
  delay_ = Settings::GetDouble("services_delay", kDefaultDelay);
  // A delay outside 0 to 60 seconds falls back to the default: -1 becomes 0.4, while 60 is kept.
  if (delay_ < 0 || delay_ > 60) delay_ = kDefaultDelay;
  user_ = Settings::GetString("services_user", "Player");
  Log::Info("game services: local platform active (scores in %s/scores.sqlite)", Paths::DataDir().c_str());
}

void LocalGameServices::Later(std::function<void()> run) {
  pending_.push_back({Time::unscaledTime() + delay_, std::move(run)});
}

void LocalGameServices::Pump() {
  const double now = Time::unscaledTime();
  // Answers may queue more (a sign-in that opens the screen): take the due ones first.
  size_t due = 0;
  while (due < pending_.size() && pending_[due].due <= now) ++due;
  // The count is fixed beforehand, so with a delay of 0 an answer queued by run() still waits for
  // the next Pump. Each entry leaves the queue before it runs, because run() may add to the queue.
  for (size_t i = 0; i < due; ++i) {
    std::function<void()> run = std::move(pending_.front().run);
    pending_.pop_front();
    run();
  }
}

// Callers that arrive during a sign-in join waiting_ and share its single answer. A missing
// Activate only brings a warning.
void LocalGameServices::Authenticate(Answer done) {
  if (!activated_) Log::Warn("game services: sign-in before the platform was activated");
  waiting_.push_back(std::move(done));
  if (signingIn_) return;  // the answer under way answers every caller
  signingIn_ = true;
  Later([this] {
    // The state is settled and the list swapped out before the first callback, so a caller may
    // start another sign-in without disturbing this loop.
    auto finish = [this](bool ok) {
      signingIn_ = false;
      authenticated_ = ok;
      std::vector<Answer> callers;
      callers.swap(waiting_);
      for (Answer& a : callers)
        if (a) a(ok);
    };
    // Read when the answer falls due, so a change made during the delay still counts.
    const std::string mode = Settings::GetString("services_signin", "accept");
    if (mode == "ask") {
      // With a presenter the sign-in stays under way until it calls finish. Without one there is
      // nobody to ask, and the answer is no.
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

// Reuses the open handle while the data dir is the same and reopens when it has changed.
bool LocalGameServices::OpenDatabase() {
  const std::string path = Paths::DataDir() + "/scores.sqlite";
  if (db_ && path == dbPath_) return true;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  // The steps run in order and the first failure skips the rest. The replay column is added only
  // where the table lacks it.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
      sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
      (!HasReplayColumn(db_) &&
       sqlite3_exec(db_, "ALTER TABLE scores ADD COLUMN replay TEXT", nullptr, nullptr, nullptr) != SQLITE_OK)) {
    Log::Warn("game services: cannot use the score database %s: %s", path.c_str(),
              db_ ? sqlite3_errmsg(db_) : "out of memory");
    // SQLite can hand back a handle even when opening fails, and it must still be closed. The
    // message above is read first because it belongs to that handle.
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  dbPath_ = path;
  return true;
}

// A signed-out player's score is not stored, yet the caller still gets its answer, false, through
// the queue.
void LocalGameServices::ReportScore(int64_t score, const std::string& leaderboard, Answer done) {
  bool ok = false;
  if (authenticated_ && OpenDatabase()) {
    Statement insert(db_, "INSERT INTO scores (leaderboard, user, score) VALUES (?1, ?2, ?3)");
    ok = insert && sqlite3_bind_text(insert.s, 1, leaderboard.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
         sqlite3_bind_text(insert.s, 2, user_.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
         sqlite3_bind_int64(insert.s, 3, score) == SQLITE_OK && sqlite3_step(insert.s) == SQLITE_DONE;
    if (!ok) Log::Warn("game services: the score %lld was not stored: %s", static_cast<long long>(score),
                       sqlite3_errmsg(db_));
    if (ok) lastStored_ = {sqlite3_last_insert_rowid(db_), score, leaderboard};
  }
  Later([done = std::move(done), ok] {
    if (done) done(ok);
  });
}

// Equal scores list the earlier row first, by id. SQLite takes a negative count as no limit.
std::vector<ScoreEntry> LocalGameServices::TopScores(const std::string& leaderboard, int count) {
  std::vector<ScoreEntry> out;
  if (!OpenDatabase()) return out;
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
  // An empty user returns the blank entry without opening the database.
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
  // Id 0 means nothing has been stored since the start or the last Reset. Score and board must
  // both match, so a replay cannot land on another race's row.
  if (lastStored_.id == 0 || lastStored_.score != score || lastStored_.leaderboard != leaderboard || !db_) return false;
  Statement update(db_, "UPDATE scores SET replay = ?1 WHERE id = ?2");
  const bool ok = update && sqlite3_bind_text(update.s, 1, replay.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
                  sqlite3_bind_int64(update.s, 2, lastStored_.id) == SQLITE_OK && sqlite3_step(update.s) == SQLITE_DONE;
  if (!ok) Log::Warn("game services: the score %lld keeps no replay: %s", static_cast<long long>(score), sqlite3_errmsg(db_));
  return ok;
}

}  // namespace dl
