// The score service as the tests run it: a private PostgreSQL cluster
// (scripts/pgcluster, a Unix socket in a scratch folder), a self-signed
// certificate for 127.0.0.1, and driftline-server processes (front ends,
// workers) started and stopped by the test; plus real replays, recorded once
// by the game's own autoplay. Started on first use, stopped when the test
// program ends (also when tests fail).
#pragma once

#include <httplib.h>
#include <signal.h>
#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace dl::test {

struct Reply {
  int status = 0;  // 0: no answer
  nlohmann::json body;
};

class ScoreService {
 public:
  static ScoreService& Get();

  // A driftline-server process; its stdout and stderr go to files in the
  // scratch folder. Front end: waits until it listens, `port` then set.
  struct Process {
    pid_t pid = 0;
    int port = 0;
    std::string log;
  };
  Process StartFront(const std::vector<std::string>& extra = {});
  Process StartWorkers(int count, const std::vector<std::string>& extra = {});
  static void Stop(Process& p, int signal = SIGTERM);

  // Forgets every install and submission.
  void Clear();
  // One value from the database (psql -tA), "" on failure.
  std::string Query(const std::string& sql) const;
  // The database crashes and comes back (an immediate shutdown, then a start).
  void RestartDatabase();

  // Requests to a front end on `port` (TLS, the test certificate trusted).
  Reply Call(int port, const std::string& method, const std::string& path, const std::string& token = "",
             const std::string& body = "") const;
  // Registers a new install; its token.
  std::string Register(int port, const std::string& name) const;

  // Real replays recorded by the game (file texts), the same on every call.
  const std::vector<std::string>& Replays();

  const std::string& conninfo() const { return conninfo_; }
  const std::string& dir() const { return dir_; }
  const std::string& cert() const { return cert_; }
  ~ScoreService();

 private:
  ScoreService();
  Process Start(const std::vector<std::string>& args, bool front);
  std::string dir_, conninfo_, cert_, key_;
  std::vector<std::string> replays_;
  int started_ = 0;
};

// Waits up to `seconds` for `done`, polling; its last value.
bool WaitFor(const std::function<bool()>& done, double seconds);

}  // namespace dl::test
