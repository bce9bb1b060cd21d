// The score service's store: one PostgreSQL database shared by every front
// end and every worker (none keeps state of its own). Owns the schema and
// every query; a small pool of connections per process, a connection that
// broke (the database restarted) is dropped and made again on next use.
// Called by the Api (front end) and the Worker; reads nothing but the database.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <pqxx/connection>

namespace dl::server {

// The database cannot be reached just now (down, restarting): try again later.
struct StoreDown : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Install {
  std::string id;
  std::string name;
  bool revoked = false;
};

enum class SubmitOutcome { Created, Duplicate, OtherOwner };

struct Submission {
  int64_t id = 0;
  std::string install;
  std::string status;  // "pending", "verified", "rejected"
  std::string reason;  // why rejected ("" otherwise)
  int64_t metres = 0;  // the race's distance, as the replay's header says until verified
};

struct BoardEntry {
  int64_t rank = 0;
  std::string name;
  int64_t metres = 0;
  int64_t submission = 0;
};

struct Job {
  int64_t id = 0;
  std::string replay;  // the replay file's text
  int attempts = 0;    // claims so far, this one included
};

class Store {
 public:
  explicit Store(std::string connection, size_t poolSize = 8);
  ~Store();

  void CreateSchema();  // idempotent; every process may call it at start

  // Registrations from `address` since `windowSeconds` ago, then the new one
  // (counted in the same transaction, so racing front ends cannot overshoot).
  // nullopt: the address has used its `limit`.
  std::optional<Install> Register(const std::string& address, const std::string& name, const std::string& tokenHash,
                                  int limit, int windowSeconds);
  std::optional<Install> FindByToken(const std::string& tokenHash);  // revoked ones too
  void Revoke(const std::string& install);

  SubmitOutcome Submit(const std::string& install, const std::string& digest, const std::string& replay,
                       int64_t claimedMetres, Submission& out);
  std::optional<Submission> Find(int64_t id);

  std::vector<BoardEntry> Top(int count);
  // The install's best verified race and its rank (1 = first); nullopt when it has none.
  std::optional<BoardEntry> BestOf(const std::string& install);

  // Workers: the oldest pending submission whose lease is free, leased to
  // `worker` for `leaseSeconds` (FOR UPDATE SKIP LOCKED: workers never wait
  // on each other); nullopt when there is none.
  std::optional<Job> Claim(const std::string& worker, int leaseSeconds);
  // Stores the verdict if `worker` still holds the lease; false when it had
  // lapsed and the job went to another (the verdict is then dropped).
  bool Finish(int64_t id, const std::string& worker, bool verified, const std::string& reason, int64_t metres);
  int64_t CountPending();

 private:
  std::unique_ptr<pqxx::connection> Take();
  void Give(std::unique_ptr<pqxx::connection> c);
  template <typename Tx, typename F>
  auto Run(F&& body);

  std::string connection_;
  size_t poolSize_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
};

}  // namespace dl::server
