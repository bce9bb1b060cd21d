// driftline-server: the score service. One program for both roles, so a
// machine runs a front end, workers or both against the same PostgreSQL:
//   driftline-server --db CONN --listen 0.0.0.0:8443 --cert C --key K   (front end)
//   driftline-server --db CONN --workers 4 --game path/to/driftline     (workers)
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/Api.h"
#include "server/Worker.h"

namespace {

using namespace dl::server;

const char* kUsage =
    "usage: driftline-server --db CONNINFO [--listen HOST:PORT --cert FILE --key FILE] [--workers N]\n"
    "  --db CONNINFO          the PostgreSQL connection string (libpq form)\n"
    "  --listen HOST:PORT     serve the API there (port 0: any free one, printed at start)\n"
    "  --cert FILE --key FILE the TLS certificate chain and its private key (PEM)\n"
    "  --plain-http           serve without TLS, loopback only (behind a TLS-terminating proxy)\n"
    "  --threads N            request threads of the front end (default 16)\n"
    "  --workers N            verification workers in this process (default 0)\n"
    "  --game FILE            the game that verifies (default: driftline beside this program)\n"
    "  --assets DIR           the game's assets, for its car table (default: the build's)\n"
    "  --scratch DIR          where workers put a replay while it is verified (default /tmp)\n"
    "  --cpu-seconds S        CPU time of one verification (default 30)\n"
    "  --wall-seconds S       wall time of one verification (default 60)\n"
    "  --memory-mb M          address space of one verification (default 2048; 0: no limit)\n"
    "  --allow-network        verify even where no network namespace can be made\n"
    "  --lease-seconds S      a job's lease (default 120)\n"
    "  --max-replay-bytes B   largest submission (default 2097152)\n"
    "  --registrations N      registrations per address and hour (default 20)\n";

// Shared by the signal handler, the worker loops and main: once true, everything winds down.
std::atomic<bool> gStop{false};
// Set only while the server may be listening, null otherwise; main owns the object.
httplib::Server* gServer = nullptr;

// The flag ends the worker loops and the wait for the database; stop() makes listen_after_bind
// return in main.
void OnSignal(int) {
  gStop = true;
  if (gServer) gServer->stop();
}

// Returns the exit code, so that main can write "return Fail(...)".
int Fail(const std::string& what) {
  std::fprintf(stderr, "driftline-server: %s\n", what.c_str());
  return 2;
}

// The path of a file next to the running program: for /opt/bin/driftline-server and "driftline" it
// is /opt/bin/driftline. /proc/self/exe holds the real path even when the program was found
// through PATH; argv0 is the fallback, and without a slash in it the current folder is used.
std::string Beside(const char* argv0, const std::string& name) {
  char buf[4096];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string self = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string(argv0);
  const size_t slash = self.rfind('/');
  return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" + name;
}

}  // namespace

int main(int argc, char** argv) {
  std::string db, listen, cert, key, game = Beside(argv[0], "driftline"), scratch = "/tmp";
#ifdef DL_ASSET_DIR
  std::string assets = DL_ASSET_DIR;
#else
  std::string assets = Beside(argv[0], "../share/driftline");
#endif
  bool plain = false;
  int threads = 16, workers = 0;
  VerifierLimits limits;
  WorkerOptions workerOptions;
  ApiLimits apiLimits;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the following argument as the value and moves i past it; false when the option was the
    // last one.
    auto next = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    // Reads a whole decimal number within lo and hi, and leaves out untouched otherwise. Trailing
    // text such as "12x" stops strtoll early and is refused, and a number too large for long long
    // is clamped to its limit and so falls outside the range. The range is tested before the cast,
    // so an int option gets the value that was typed.
    auto number = [&](auto& out, long long lo, long long hi) {
      std::string v;
      if (!next(v)) return false;
      char* end = nullptr;
      const long long n = std::strtoll(v.c_str(), &end, 10);
      if (v.empty() || *end || n < lo || n > hi) return false;
      out = static_cast<std::remove_reference_t<decltype(out)>>(n);
      return true;
    };
    bool ok = true;
    if (a == "--db") ok = next(db);
    else if (a == "--listen") ok = next(listen);
    else if (a == "--cert") ok = next(cert);
    else if (a == "--key") ok = next(key);
    else if (a == "--plain-http") plain = true;
    else if (a == "--threads") ok = number(threads, 1, 1024);
    else if (a == "--workers") ok = number(workers, 0, 256);
    else if (a == "--game") ok = next(game);
    else if (a == "--assets") ok = next(assets);
    else if (a == "--scratch") ok = next(scratch);
    else if (a == "--cpu-seconds") ok = number(limits.cpuSeconds, 1, 3600);
    else if (a == "--wall-seconds") ok = number(limits.wallSeconds, 1, 7200);
    else if (a == "--memory-mb") ok = number(limits.memoryMb, 0, 1 << 20);
    else if (a == "--allow-network") limits.requireNoNetwork = false;
    else if (a == "--lease-seconds") ok = number(workerOptions.leaseSeconds, 1, 86400);
    else if (a == "--max-replay-bytes") ok = number(apiLimits.maxReplayBytes, 1024, 1 << 30);
    else if (a == "--registrations") ok = number(apiLimits.registrationsPerAddress, 1, 1000000);
    else if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else return Fail("unknown argument \"" + a + "\"\n" + kUsage);
    if (!ok) return Fail(a + " needs a value (see --help)");
  }
  if (db.empty()) return Fail("--db is needed");
  if (listen.empty() && workers == 0) return Fail("nothing to do: give --listen, --workers or both");
  std::string host;
  int port = 0;
  if (!listen.empty()) {
    // The last colon splits host from port, so an IPv6 address keeps its own: "::1:8443" gives
    // "::1" and 8443.
    const size_t colon = listen.rfind(':');
    if (colon == std::string::npos) return Fail("--listen takes HOST:PORT");
    host = listen.substr(0, colon);
    port = std::atoi(listen.c_str() + colon + 1);
    // Compares the text only, with no name lookup, so another name for the loopback is refused
    // too.
    if (plain && host != "127.0.0.1" && host != "::1" && host != "localhost")
      return Fail("--plain-http serves loopback only; give --cert and --key for other addresses");
    if (!plain && (cert.empty() || key.empty())) return Fail("--listen needs --cert and --key (TLS)");
  }
  // Only a warning. Equal values count as too short, because a run that uses its full wall time
  // would end just as the lease does.
  if (workers > 0 && workerOptions.leaseSeconds <= limits.wallSeconds)
    std::fprintf(stderr, "driftline-server: the lease (%d s) is not longer than a verification may take (%d s): "
                 "a slow job is claimed again\n", workerOptions.leaseSeconds, limits.wallSeconds);
  // Found out at start, because otherwise each run would come back Failed and good replays would
  // use up their attempts and be rejected. It also makes the probe's fork happen before there are
  // worker threads.
  if (workers > 0 && limits.requireNoNetwork && !Verifier::NetworkIsolationAvailable())
    return Fail("workers verify without network, and no network namespace can be made here "
                "(run as root or with user namespaces, or give --allow-network)");

  // Writing to a connection the client has closed then gives an error instead of killing the
  // process.
  signal(SIGPIPE, SIG_IGN);
  // Installed before the wait for the database, so that a stop request is noticed during it.
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);

  // Sized for each request thread and each worker to hold a connection at the same time.
  Store store(db, static_cast<size_t>(threads + workers));
  for (int attempt = 0;; ++attempt) {
    try {
      store.CreateSchema();
      break;
    } catch (const std::exception& e) {
      // Lets the service start before its database: up to 31 tries a second apart, fewer once a
      // stop is asked for.
      if (attempt >= 30 || gStop) return Fail(std::string("the store: ") + e.what());
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }

  std::vector<std::thread> pool;
  char hostname[256] = {};
  // The last byte stays zero, so a name that is cut short still ends properly.
  gethostname(hostname, sizeof hostname - 1);
  for (int w = 0; w < workers; ++w) {
    // Leases are held under this name, so it must differ between all workers on one database:
    // host, process and index, as in "box:4242:0".
    const std::string name = std::string(hostname) + ":" + std::to_string(getpid()) + ":" + std::to_string(w);
    // The name is copied because it goes away at the end of this loop pass; what is captured by
    // reference lives in main until the threads are joined.
    pool.emplace_back([&, name] {
      Worker worker(store, Verifier(game, scratch + "/driftline-verify-" + std::to_string(getpid()), limits), name,
                    workerOptions);
      worker.Run(gStop);
    });
  }

  // From here on failures set gStop and rc and fall through to the joins. A plain return would
  // destroy threads that are still joinable, which makes std::thread end the process with
  // std::terminate.
  int rc = 0;
  if (!listen.empty()) {
    GameBuild build;
    std::string error;
    if (!build.Load(game, assets, error)) {
      gStop = true;
      rc = Fail(error);
    } else {
      std::unique_ptr<httplib::Server> server;
      if (plain) server = std::make_unique<httplib::Server>();
      else server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
      if (!server->is_valid()) {
        gStop = true;
        rc = Fail("cannot use the certificate " + cert + " and key " + key);
      } else {
        // Called by httplib when it starts listening; httplib owns the pool and deletes it.
        server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
        server->set_keep_alive_max_count(1000);  // a client keeps its connection (and its TLS session)
        server->set_tcp_nodelay(true);  // an answer goes out whole at once, not after the client's delayed ack
        server->set_read_timeout(10, 0);
        server->set_write_timeout(10, 0);
        Api api(store, build, apiLimits);
        api.Mount(*server);
        // bind_to_any_port returns the port it got or -1, so after both branches a port of 0 or
        // less means failure.
        if (port == 0) port = server->bind_to_any_port(host);
        else if (!server->bind_to_port(host, port)) port = -1;
        if (port <= 0) {
          gStop = true;
          rc = Fail("cannot listen on " + listen);
        } else {
          std::printf("driftline-server: listening on %s://%s:%d (version %s)\n", plain ? "http" : "https",
                      host.c_str(), port, build.version.c_str());
          // stdout is buffered when it goes to a pipe or a file; without the flush, a program
          // waiting to learn the chosen port would not see the line.
          std::fflush(stdout);
          // Set before gStop is tested: a signal that came earlier found no server to stop and
          // left only the flag, which keeps us from listening at all.
          gServer = server.get();
          if (!gStop) server->listen_after_bind();
          // Cleared while the server still exists, so a late signal cannot call stop() on a
          // destroyed object.
          gServer = nullptr;
          // listen_after_bind can also return without a signal; the workers have to end then too,
          // or the joins would wait for ever.
          gStop = true;
        }
      }
    }
  } else {
    std::printf("driftline-server: %d workers verifying with %s\n", workers, game.c_str());
    std::fflush(stdout);
    while (!gStop) pause();
  }
  // Workers look at the flag between jobs, so this can wait for a running verification, up to its
  // wall limit.
  for (auto& t : pool) t.join();
  return rc;
}
