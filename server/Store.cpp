/*
 * Keeps installs, submissions and best distances in PostgreSQL and doubles as the job queue of the
 * verifying workers. Each public method hands its SQL to Run, which borrows a connection from the
 * pool, commits and turns a lost database into StoreDown. A submission enters as pending through
 * Submit, is leased to a worker by Claim and decided by Finish, which also raises the install's
 * best when the race is verified; Top and BestOf read from those bests. The mutex guards the idle
 * connections alone; rivalry between processes is settled in the database by locks, unique keys
 * and conditional updates.
 */
#include "server/Store.h"

#include <pqxx/pqxx>

namespace dl::server {
namespace {

// Runs at each CreateSchema, so its statements must tolerate being repeated. IF NOT EXISTS leaves
// an existing table untouched: a column added here does not reach a database that already has the
// table. The UNIQUE on digest is what Submit's ON CONFLICT relies on, and the primary key of best
// allows one row per install.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS installs (
  id          uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  name        text NOT NULL,
  token_hash  text NOT NULL UNIQUE,
  revoked     boolean NOT NULL DEFAULT false,
  created     timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE IF NOT EXISTS registrations (
  address  text NOT NULL,
  at       timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS registrations_address ON registrations (address, at);
CREATE TABLE IF NOT EXISTS submissions (
  id           bigserial PRIMARY KEY,
  install      uuid NOT NULL REFERENCES installs (id),
  digest       text NOT NULL UNIQUE,
  replay       text NOT NULL,
  status       text NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'verified', 'rejected')),
  reason       text NOT NULL DEFAULT '',
  metres       bigint NOT NULL DEFAULT 0,
  lease_owner  text,
  lease_until  timestamptz,
  attempts     integer NOT NULL DEFAULT 0,
  created      timestamptz NOT NULL DEFAULT now(),
  decided      timestamptz
);
CREATE INDEX IF NOT EXISTS submissions_pending ON submissions (id) WHERE status = 'pending';
CREATE TABLE IF NOT EXISTS best (
  install     uuid PRIMARY KEY REFERENCES installs (id),
  metres      bigint NOT NULL,
  submission  bigint NOT NULL REFERENCES submissions (id),
  at          timestamptz NOT NULL
);
CREATE INDEX IF NOT EXISTS best_metres ON best (metres DESC, at);
)sql";

// A fault of the connection rather than of the query: the database is down
// or restarting (SQLSTATE classes 08, connection, and 57, operator action).
bool ConnectionFault(const pqxx::sql_error& e) {
  // The first two characters of an SQLSTATE are its class: 57P01, a shutdown, counts as a
  // connection fault, while 23505, a duplicate key, does not.
  const std::string s = e.sqlstate();
  return s.rfind("08", 0) == 0 || s.rfind("57", 0) == 0;
}

}  // namespace

// Does not connect yet; the first Take does, so an unreachable database shows at the first call.
Store::Store(std::string connection, size_t poolSize) : connection_(std::move(connection)), poolSize_(poolSize) {}
// Defined here because destroying the pooled connections needs the complete pqxx::connection type.
Store::~Store() = default;

// Takes the connection returned last and drops those found closed on the way. The pool limits idle
// connections, not open ones: with a size of 4, ten calls at once open ten, and six are closed
// when given back.
std::unique_ptr<pqxx::connection> Store::Take() {
  {
    std::lock_guard lock(mutex_);
    while (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      if (c->is_open()) return c;
    }
  }
  // Connecting happens after the lock is released, so a slow connect does not hold up other
  // threads.
  return std::make_unique<pqxx::connection>(connection_);
}

void Store::Give(std::unique_ptr<pqxx::connection> c) {
  std::lock_guard lock(mutex_);
  // When the pool is full, the connection closes as `c` goes out of scope.
  if (idle_.size() < poolSize_) idle_.push_back(std::move(c));
}

// Runs `body(Tx&)` in one transaction on a pooled connection and commits
// (Tx = pqxx::nontransaction for a single read: no BEGIN and COMMIT round
// trips); a connection fault becomes StoreDown and costs the connection.
template <typename Tx, typename F>
auto Store::Run(F&& body) {
  // Declared outside the try so that the handler below can still give it back; the transaction
  // lives inside and has ended by the time a handler runs.
  std::unique_ptr<pqxx::connection> c;
  try {
    c = Take();
    Tx w(*c);
    // A void body needs its own branch, as there is no result to hold across the commit.
    if constexpr (std::is_void_v<decltype(body(w))>) {
      body(w);
      w.commit();
      Give(std::move(c));
    } else {
      auto result = body(w);
      // The commit comes before the return, so a caller gets a result just when its changes are
      // stored.
      w.commit();
      Give(std::move(c));
      return result;
    }
  } catch (const pqxx::broken_connection& e) {
    throw StoreDown(std::string("the database cannot be reached: ") + e.what());
  } catch (const pqxx::in_doubt_error& e) {
    // Here it is unknown whether the commit took effect, so a caller that tries again must expect
    // its first attempt to have been stored.
    throw StoreDown(std::string("the database went away during a commit: ") + e.what());
  } catch (const pqxx::sql_error& e) {
    if (ConnectionFault(e)) throw StoreDown(std::string("the database is restarting: ") + e.what());
    // The query failed but the connection works, so it goes back to the pool. Other exceptions
    // pass by these handlers, and the connection closes with `c`.
    if (c && c->is_open()) Give(std::move(c));
    throw;
  }
}

void Store::CreateSchema() {
  Run<pqxx::work>([](pqxx::work& w) {
    // Front ends and workers starting together must not race on the DDL.
    w.exec("SELECT pg_advisory_xact_lock(29)");
    w.exec(kSchema);
  });
}

// Counts the address's registrations within the window and adds one if there is room. With a limit
// of 20, the 20th passes on a count of 19 and the next gets nullopt. A refused attempt adds no
// row, so retrying does not lengthen the wait.
std::optional<Install> Store::Register(const std::string& address, const std::string& name,
                                       const std::string& tokenHash, int limit, int windowSeconds) {
  return Run<pqxx::work>([&](pqxx::work& w) -> std::optional<Install> {
    // One registration of an address at a time, whichever front end takes it.
    w.exec_params("SELECT pg_advisory_xact_lock(hashtext($1))", address);
    w.exec_params("DELETE FROM registrations WHERE address = $1 AND at < now() - make_interval(secs => $2)",
                  address, windowSeconds);
    const auto n = w.exec_params1("SELECT count(*) FROM registrations WHERE address = $1", address)[0].as<int>();
    // Returning here still commits, so the clearing of old rows is kept.
    if (n >= limit) return std::nullopt;
    w.exec_params("INSERT INTO registrations (address) VALUES ($1)", address);
    const auto row = w.exec_params1("INSERT INTO installs (name, token_hash) VALUES ($1, $2) RETURNING id", name,
                                    tokenHash);
    return Install{row[0].as<std::string>(), name, false};
  });
}

// Revoked installs are returned too, with the flag set; refusing them is up to the caller.
std::optional<Install> Store::FindByToken(const std::string& tokenHash) {
  return Run<pqxx::nontransaction>([&](pqxx::nontransaction& w) -> std::optional<Install> {
    const auto r = w.exec_params("SELECT id, name, revoked FROM installs WHERE token_hash = $1", tokenHash);
    if (r.empty()) return std::nullopt;
    return Install{r[0][0].as<std::string>(), r[0][1].as<std::string>(), r[0][2].as<bool>()};
  });
}

void Store::Revoke(const std::string& install) {
  Run<pqxx::work>([&](pqxx::work& w) { w.exec_params("UPDATE installs SET revoked = true WHERE id = $1", install); });
}

// One statement each (the insert waits for a racing insert of the same race
// to commit before it finds the conflict), so no transaction around them.
SubmitOutcome Store::Submit(const std::string& install, const std::string& digest, const std::string& replay,
                            int64_t claimedMetres, Submission& out) {
  return Run<pqxx::nontransaction>([&](pqxx::nontransaction& w) {
    const auto made = w.exec_params(
        "INSERT INTO submissions (install, digest, replay, metres) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (digest) DO NOTHING RETURNING id",
        install, digest, replay, claimedMetres);
    // RETURNING gives a row just when the insert took place; an empty result means the digest was
    // already there.
    if (!made.empty()) {
      out = Submission{made[0][0].as<int64_t>(), install, "pending", "", claimedMetres};
      return SubmitOutcome::Created;
    }
    // Runs as a statement of its own, so it sees the row that won the conflict even if that was
    // committed a moment ago. Its status may already be verified or rejected.
    const auto r = w.exec_params1(
        "SELECT id, install, status, reason, metres FROM submissions WHERE digest = $1", digest);
    out = Submission{r[0].as<int64_t>(), r[1].as<std::string>(), r[2].as<std::string>(), r[3].as<std::string>(),
                     r[4].as<int64_t>()};
    return out.install == install ? SubmitOutcome::Duplicate : SubmitOutcome::OtherOwner;
  });
}

std::optional<Submission> Store::Find(int64_t id) {
  return Run<pqxx::nontransaction>([&](pqxx::nontransaction& w) -> std::optional<Submission> {
    const auto r = w.exec_params("SELECT id, install, status, reason, metres FROM submissions WHERE id = $1", id);
    if (r.empty()) return std::nullopt;
    return Submission{r[0][0].as<int64_t>(), r[0][1].as<std::string>(), r[0][2].as<std::string>(),
                      r[0][3].as<std::string>(), r[0][4].as<int64_t>()};
  });
}

std::vector<BoardEntry> Store::Top(int count) {
  return Run<pqxx::nontransaction>([&](pqxx::nontransaction& w) {
    // Equal distances share a rank and the next one skips: 1500, 1500 and 1200 m rank 1, 1 and 3.
    // Among equals the earlier race is listed first. Ranks are computed before the LIMIT cuts the
    // list.
    const auto r = w.exec_params(
        "SELECT rank() OVER (ORDER BY b.metres DESC), i.name, b.metres, b.submission "
        "FROM best b JOIN installs i ON i.id = b.install ORDER BY b.metres DESC, b.at LIMIT $1",
        count);
    std::vector<BoardEntry> out;
    for (const auto& row : r)
      out.push_back({row[0].as<int64_t>(), row[1].as<std::string>(), row[2].as<int64_t>(), row[3].as<int64_t>()});
    return out;
  });
}

std::optional<BoardEntry> Store::BestOf(const std::string& install) {
  return Run<pqxx::nontransaction>([&](pqxx::nontransaction& w) -> std::optional<BoardEntry> {
    // Counts the strictly longer bests and adds one, which gives the same ranks as rank() in Top;
    // the two must change together.
    const auto r = w.exec_params(
        "SELECT (SELECT count(*) + 1 FROM best o WHERE o.metres > b.metres), i.name, b.metres, b.submission "
        "FROM best b JOIN installs i ON i.id = b.install WHERE b.install = $1",
        install);
    if (r.empty()) return std::nullopt;
    return BoardEntry{r[0][0].as<int64_t>(), r[0][1].as<std::string>(), r[0][2].as<int64_t>(),
                      r[0][3].as<int64_t>()};
  });
}

// Leases the oldest free pending race to `worker`. The status stays pending, so if the worker
// dies, the race can be claimed again once the lease runs out: with 60 seconds, a minute later,
// and `attempts` then reads 2.
std::optional<Job> Store::Claim(const std::string& worker, int leaseSeconds) {
  return Run<pqxx::nontransaction>([&](pqxx::nontransaction& w) -> std::optional<Job> {
    // Picking and leasing are one statement, and SKIP LOCKED makes a second worker pass over the
    // row being taken and choose the next instead of waiting for it.
    const auto r = w.exec_params(
        "UPDATE submissions SET lease_owner = $1, lease_until = now() + make_interval(secs => $2), "
        "attempts = attempts + 1 "
        "WHERE id = (SELECT id FROM submissions WHERE status = 'pending' "
        "AND (lease_until IS NULL OR lease_until < now()) ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED) "
        "RETURNING id, replay, attempts",
        worker, leaseSeconds);
    if (r.empty()) return std::nullopt;
    return Job{r[0][0].as<int64_t>(), r[0][1].as<std::string>(), r[0][2].as<int>()};
  });
}

// Returns false and changes nothing when another worker has since claimed the race or it is
// already decided. Ownership is checked by name, so workers must not share one. A lease that ran
// out does no harm as long as nobody else has claimed the race.
bool Store::Finish(int64_t id, const std::string& worker, bool verified, const std::string& reason,
                   int64_t metres) {
  return Run<pqxx::work>([&](pqxx::work& w) {
    // The worker's metres replace the claimed ones. This update and the one of best share a
    // transaction, so if the second fails, the race stays pending.
    const auto r = w.exec_params(
        "UPDATE submissions SET status = $3, reason = $4, metres = $5, decided = now(), lease_until = NULL "
        "WHERE id = $1 AND lease_owner = $2 AND status = 'pending' RETURNING install, decided",
        id, worker, verified ? "verified" : "rejected", reason, metres);
    if (r.empty()) return false;
    // The best can only grow: over a stored 1200 m, a race of 1500 m replaces it and one of 1100 m
    // does not. An equal distance keeps the older entry and its time, and so its place among ties.
    if (verified)
      w.exec_params(
          "INSERT INTO best (install, metres, submission, at) VALUES ($1, $2, $3, $4) "
          "ON CONFLICT (install) DO UPDATE SET metres = EXCLUDED.metres, submission = EXCLUDED.submission, "
          "at = EXCLUDED.at WHERE best.metres < EXCLUDED.metres",
          r[0][0].as<std::string>(), metres, id, r[0][1].as<std::string>());
    return true;
  });
}

// Includes the races leased to a worker at the moment, since they stay pending until Finish.
int64_t Store::CountPending() {
  return Run<pqxx::nontransaction>([](pqxx::nontransaction& w) {
    return w.exec1("SELECT count(*) FROM submissions WHERE status = 'pending'")[0].as<int64_t>();
  });
}

}  // namespace dl::server
