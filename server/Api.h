// The score service's HTTP front end (JSON over TLS): the routes, their
// limits and their errors. Stateless: everything it knows is in the Store,
// so any number of front ends may serve the same database.
//   POST /v1/installs             {"name"} -> 201 {"id", "token"}   (rate-limited per address)
//   POST /v1/installs/revoke      revokes the calling install's token
//   POST /v1/submissions          the replay file -> 202 {"id", "status"} (200 for one sent before)
//   GET  /v1/submissions/{id}     {"id", "status", "reason", "metres", "rank"}
//   GET  /v1/leaderboard?count=N  {"top": [{"rank", "name", "metres"}]}   (verified races only)
//   GET  /v1/me                   {"id", "name", "best": {"rank", "metres"} or null}
// Every route but the registration takes "Authorization: Bearer <token>".
// A bad request is answered 4xx with {"error", "field"} and stores nothing;
// the database out of reach is 503 with Retry-After.
#pragma once

#include <cstddef>
#include <string>

#include "server/ReplayCheck.h"
#include "server/Store.h"

namespace httplib {
class Server;
}

namespace dl::server {

struct ApiLimits {
  size_t maxReplayBytes = 2 * 1024 * 1024;  // a submission's body
  int registrationsPerAddress = 20;         // in each window
  int registrationWindowSeconds = 3600;
  int maxBoard = 100;                        // entries one leaderboard read may ask for
  size_t maxNameBytes = 64;
};

class Api {
 public:
  Api(Store& store, GameBuild build, ApiLimits limits);
  void Mount(httplib::Server& server);

 private:
  Store& store_;
  GameBuild build_;
  ApiLimits limits_;
};

}  // namespace dl::server
