/*
 * Judges one replay by writing it to a fresh scratch folder, running the game on it in a forked
 * child under limits, and reading the child's output through a pipe until it closes or the
 * deadline passes. The child is then reaped, and its exit status, together with the last line it
 * wrote, becomes the verdict. The verdict starts as Failed, so a return that sets only the reason
 * reports trouble on this machine and not a bad replay. The network probe runs once per process
 * and its answer is shared by all Verifier objects.
 */
#include "server/Verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

namespace dl::server {
namespace {

constexpr int kExitOtherBuild = 6;  // the game's exit for another version or content (4: differs, 5: damaged)
constexpr size_t kMaxOutput = 64 * 1024;  // bytes of the child's output kept

// Gives the calling process a network namespace of its own (only a loopback
// that is down). As root that is one call; otherwise through a user namespace.
bool IsolateNetwork() {
  if (unshare(CLONE_NEWNET) == 0) return true;
  return unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0;
}

// The last non-empty line the verifier wrote: its verdict in its own words.
std::string LastLine(const std::string& out) {
  // For "a\nb\n" the last kept character is at 2 and the newline before it at 1, so begin is 2 and
  // the result "b". With no earlier newline the line starts at 0.
  size_t end = out.find_last_not_of("\r\n ");
  if (end == std::string::npos) return "";
  size_t begin = out.find_last_of('\n', end);
  begin = begin == std::string::npos ? 0 : begin + 1;
  return out.substr(begin, end - begin + 1);
}

}  // namespace

bool Verifier::NetworkIsolationAvailable() {
  // The probe runs in a forked child because unshare changes the calling process for good: the
  // worker itself would lose its network. The static local is initialised once even when several
  // worker threads arrive together.
  static const bool available = [] {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) _exit(IsolateNetwork() ? 0 : 1);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return available;
}

Verifier::Verifier(std::string game, std::string scratch, VerifierLimits limits)
    : game_(std::move(game)), scratch_(std::move(scratch)), limits_(limits) {}

Verdict Verifier::Run(const std::string& replay) {
  namespace fs = std::filesystem;
  Verdict v;
  std::error_code ec;
  // An error here is not looked at, because mkdtemp then fails too and reports it.
  fs::create_directories(scratch_, ec);
  std::string dirTemplate = scratch_ + "/job-XXXXXX";
  // mkdtemp fills in the XXXXXX in place, so workers sharing one scratch folder still get a folder
  // each.
  if (!mkdtemp(dirTemplate.data())) {
    v.reason = "cannot make a scratch folder under " + scratch_ + ": " + std::strerror(errno);
    return v;
  }
  const fs::path dir = dirTemplate;
  // Removes the folder on every way out of Run, the early returns included.
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code e;
      fs::remove_all(dir, e);
    }
  } cleanup{dir};
  const std::string file = (dir / "race.json").string();
  {
    std::ofstream out(file, std::ios::binary);
    out << replay;
    // The flush brings a full disk to light here, as Failed, before the game could read a cut file
    // and have the replay rejected for it.
    if (!out.flush()) {
      v.reason = "cannot write the replay to " + file;
      return v;
    }
  }
  const bool isolate = NetworkIsolationAvailable();
  if (!isolate && limits_.requireNoNetwork) {
    v.reason = "no network namespace can be made on this machine (start the worker with --allow-network to go on without)";
    return v;
  }

  int pipeFds[2];
  // Close-on-exec keeps the pipe out of games started by other worker threads at the same moment;
  // a stray copy of the write end would delay the end of file the loop below waits for. The dup2
  // copies in the child lose the flag and survive exec.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    v.reason = std::string("pipe: ") + std::strerror(errno);
    return v;
  }
  const std::string dataDir = (dir / "data").string();
  // Taken before the fork, so that the child has something to compare getppid with.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    v.reason = std::string("fork: ") + std::strerror(errno);
    return v;
  }
  if (pid == 0) {
    // The child: only async-signal-safe calls until exec.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // a worker killed mid-job takes its verifier along
    // If the parent died before prctl took effect, no death signal will come; a changed parent id
    // shows that case.
    if (getppid() != parent) _exit(127);
    if (isolate && !IsolateNetwork()) _exit(126);
    // The soft limit sends SIGXCPU and the hard one, a second later, SIGKILL: with 30 s set, at 30
    // and 31 s of CPU time. That is why both signals are read as the CPU limit below.
    rlimit cpu{static_cast<rlim_t>(limits_.cpuSeconds), static_cast<rlim_t>(limits_.cpuSeconds + 1)};
    setrlimit(RLIMIT_CPU, &cpu);
    if (limits_.memoryMb > 0) {
      const rlim_t bytes = static_cast<rlim_t>(limits_.memoryMb) * 1024 * 1024;
      rlimit as{bytes, bytes};
      setrlimit(RLIMIT_AS, &as);
    }
    rlimit core{0, 0};
    setrlimit(RLIMIT_CORE, &core);
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    const char* argv[] = {game_.c_str(), "--headless", "--replay", file.c_str(), "--verify",
                          "--data-dir", dataDir.c_str(), "--log-level", "error", nullptr};
    // The child gets these variables and nothing else of the worker's environment.
    const char* envp[] = {"PATH=/usr/bin:/bin", "SDL_AUDIODRIVER=dummy", "LC_ALL=C", nullptr};
    execve(game_.c_str(), const_cast<char* const*>(argv), const_cast<char* const*>(envp));
    // Reached only when execve fails.
    _exit(125);
  }
  // While the parent holds a write end, read never reports end of file.
  close(pipeFds[1]);
  // Set on both sides of the fork, so the group exists whichever process runs first and kill(-pid)
  // can reach it.
  setpgid(pid, pid);

  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits_.wallSeconds);
  bool timedOut = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{pipeFds[0], POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    // A poll that ran out of time goes round again, where the remaining time is found used up.
    if (n <= 0) continue;
    char buf[4096];
    const ssize_t got = read(pipeFds[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the child closed its output: it has ended (or is ending)
    // Output past the cap is still read and dropped, or the child would block on a full pipe.
    if (output.size() < kMaxOutput) output.append(buf, static_cast<size_t>(got));
  }
  close(pipeFds[0]);
  if (timedOut) kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  kill(-pid, SIGKILL);  // anything it left behind in its group

  const std::string said = LastLine(output);
  // Tested before the signals, since our own SIGKILL would otherwise pass for the CPU limit.
  if (timedOut) {
    v.kind = Verdict::Rejected;
    v.reason = "the verification took longer than " + std::to_string(limits_.wallSeconds) + " s";
    return v;
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    v.kind = Verdict::Rejected;
    if (sig == SIGXCPU || sig == SIGKILL)
      v.reason = "the verification used more than its " + std::to_string(limits_.cpuSeconds) + " s of CPU time";
    else
      v.reason = std::string("the verifier stopped on signal ") + strsignal(sig) + (said.empty() ? "" : ": " + said);
    return v;
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // These are the child's own exits before the game ran, so kind stays Failed and the job can be
  // tried again.
  if (code == 125 || code == 126 || code == 127) {
    v.reason = "the verifier could not be started (" + game_ + ", code " + std::to_string(code) + ")";
    return v;
  }
  if (code == 0) {
    static const std::regex kDriven(R"(replay verified: ([0-9.]+) m driven)");
    std::smatch m;
    if (!std::regex_search(output, m, kDriven)) {
      v.reason = "the verifier passed the replay but did not say how far it went: " + said;
      return v;
    }
    v.kind = Verdict::Verified;
    // The cast cuts the fraction: "1234.9" is stored as 1234.
    v.metres = static_cast<int64_t>(std::stod(m[1].str()));
    return v;
  }
  v.kind = code == kExitOtherBuild ? Verdict::OtherVersion : Verdict::Rejected;
  if (said.empty())
    v.reason = "the verifier exited with " + std::to_string(code);
  else
    v.reason = said;
  return v;
}

}  // namespace dl::server
