/*
 * Takes jobs from the store one at a time, has each verified and writes the verdict back. Claim
 * and Finish are given the same name, which is how the store knows whether the lease is still this
 * worker's. Run repeats Step, pauses when there is nothing to do, and keeps the thread alive
 * through errors.
 */
#include "server/Worker.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace dl::server {

Worker::Worker(Store& store, Verifier verifier, std::string name, WorkerOptions options)
    : store_(store), verifier_(std::move(verifier)), name_(std::move(name)), options_(options) {}

bool Worker::Step() {
  auto job = store_.Claim(name_, options_.leaseSeconds);
  if (!job) return false;
  // attempts counts this claim too: with maxAttempts at 3, claims 1 to 3 run the verifier and the
  // fourth rejects without a run.
  if (job->attempts > options_.maxAttempts) {
    store_.Finish(job->id, name_, false,
                  "the verification did not finish in " + std::to_string(options_.maxAttempts) + " attempts", 0);
    return true;
  }
  const Verdict v = verifier_.Run(job->replay);
  if (v.kind == Verdict::Failed) {
    // Ours, not the replay's: the lease lapses and the job is tried again.
    std::fprintf(stderr, "worker %s: submission %lld not verified: %s\n", name_.c_str(),
                 static_cast<long long>(job->id), v.reason.c_str());
    return true;
  }
  const std::string reason = v.kind == Verdict::OtherVersion ? "another version: " + v.reason : v.reason;
  bool stored = false;
  for (int attempt = 0;; ++attempt) {
    // The verdict cost a whole re-run: a database that went away for a
    // moment (a restart) is waited for while the lease lasts.
    try {
      stored = store_.Finish(job->id, name_, v.kind == Verdict::Verified, reason, v.metres);
      break;
    } catch (const StoreDown&) {
      // With a lease of 120 s this makes 120 tries a second apart; the last failure goes up to
      // Run, which logs it.
      if (attempt + 1 >= options_.leaseSeconds) throw;
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
  if (!stored)
    std::fprintf(stderr, "worker %s: the lease on submission %lld lapsed; its verdict goes to the next worker\n",
                 name_.c_str(), static_cast<long long>(job->id));
  return true;
}

int64_t Worker::Run(const std::atomic<bool>& stop) {
  int64_t done = 0;
  while (!stop.load()) {
    try {
      if (Step()) {
        ++done;
        // A job was there, so another may be waiting: look again without the pause.
        continue;
      }
    } catch (const StoreDown& e) {
      std::fprintf(stderr, "worker %s: %s\n", name_.c_str(), e.what());
      std::this_thread::sleep_for(std::chrono::seconds(1));
      continue;
    } catch (const std::exception& e) {
      // Logged, then the idle pause: an exception leaving the thread's function would end the
      // whole process.
      std::fprintf(stderr, "worker %s: %s\n", name_.c_str(), e.what());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(options_.idleMs));
  }
  return done;
}

}  // namespace dl::server
