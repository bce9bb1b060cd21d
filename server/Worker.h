// A verification worker: takes the oldest pending submission off the store
// under a lease, has the Verifier drive the race again and stores the
// verdict. A worker that dies leaves its lease to lapse and the job to the
// next; a job that failed (the worker's fault, not the replay's) too often
// is rejected as such. Holds no state of its own: any number run on any
// machines against one store.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "server/Store.h"
#include "server/Verifier.h"

namespace dl::server {

struct WorkerOptions {
  int leaseSeconds = 120;  // longer than a verification may take (the wall limit)
  int maxAttempts = 3;     // claims of one job before it is rejected
  int idleMs = 100;        // pause between looks at an empty queue
};

class Worker {
 public:
  Worker(Store& store, Verifier verifier, std::string name, WorkerOptions options);
  // Works until `stop` is set; returns the jobs it decided.
  int64_t Run(const std::atomic<bool>& stop);
  // Decides one job if there is one; false when the queue was empty.
  bool Step();

 private:
  Store& store_;
  Verifier verifier_;
  std::string name_;
  WorkerOptions options_;
};

}  // namespace dl::server
