// The client of the online score service: a queue of finished races in a
// folder of the data dir (one file per race, written whole before it counts,
// so a crash or kill -9 loses none), sent by a worker thread over HTTPS with
// libcurl when the service can be reached (back-off between tries), then
// followed until the service has verified or rejected each one; and the
// service's board (top 10, the player's best and rank), fetched on request.
// The install registers itself on first contact and keeps its token in the
// folder (readable by the player alone). Called from the frame loop by
// OnlineGameServices; every call is quick and thread-safe; nothing here
// touches the game.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/gameservices/GameServices.h"

namespace dl {

class ScoreClient {
 public:
  struct Config {
    std::string url;   // "https://host:port"
    std::string ca;    // a CA bundle to trust ("" the system's)
    std::string name;  // the player's name on the board
    std::string dir;   // the queue and the install's token
    double minBackoff = 1, maxBackoff = 300;  // seconds between tries while the service is out of reach
    int boardCount = 10;
  };

  explicit ScoreClient(Config config);
  // libcurl's (and so OpenSSL's) set-up, once per process. An owner that
  // lives to the process's end calls it before it is made, so that TLS is
  // still there when its destructor sends the last races at exit.
  static void GlobalInit();
  ~ScoreClient();  // stops the thread (a request under way ends within its timeout)
  ScoreClient(const ScoreClient&) = delete;
  ScoreClient& operator=(const ScoreClient&) = delete;

  // Queues a race's replay (its file's text) under `name` (a plain file
  // name, the replay's own); false when it could not be written.
  bool Enqueue(const std::string& name, const std::string& replay);
  RaceStanding Standing(const std::string& name) const;
  void RequestBoard();
  OnlineBoard Board() const;
  size_t queued() const;     // races not yet decided by the service
  bool reachable() const;    // the last contact worked

 private:
  struct Http {
    long status = 0;  // 0: no answer (could not connect, timed out)
    std::string body;
    std::string error;
  };
  Http Request(const char* method, const std::string& path, const std::string& body) const;
  void Loop();
  bool Step();  // one pass over what there is to do; false when the service could not be reached
  bool EnsureRegistered();
  bool SendOne(const std::string& name);
  bool FetchBoard();
  void LoadQueue();
  void Decided(const std::string& name, RaceStanding standing);
  void Flush();  // sends what was never sent, once

  Config config_;
  std::string token_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false, boardWanted_ = false, reachable_ = false;
  bool tried_ = false;  // the service has been tried since start
  std::vector<std::string> queue_;  // names, oldest first
  std::map<std::string, int64_t> submitted_;  // name -> the service's id, this process
  std::map<std::string, RaceStanding> standings_;
  OnlineBoard board_;
  std::atomic<bool> finalPass_{false};
  std::thread thread_;
};

}  // namespace dl
