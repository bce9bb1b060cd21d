/*
 * Keeps the run state in static members and hands addresses to the desktop's opener. A quit
 * request comes from Quit or Fatal, which set quit_ and status_, or from the signal handler, which
 * stores just the signal number. Nothing here exits the process: the run ends once the caller of
 * quitRequested acts on it. OpenURL checks the address, spawns xdg-open and leaves the waiting and
 * logging to a detached thread.
 */
#include "engine/os/Application.h"

#include <signal.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/core/Log.h"

extern char** environ;

namespace dl {
namespace {
Application::FrameClock gFrameClock;
}  // namespace

void Application::SetFrameClock(FrameClock clock) { gFrameClock = std::move(clock); }

float Application::FrameTime(float measured) {
  float dt = measured;
  // The clock writes into a copy, so a time it changed before answering false is dropped.
  if (gFrameClock && gFrameClock(dt)) return dt;
  return measured;
}

void Application::InstallQuitSignals() {
  // The zeroed flags leave SA_RESTART off, so a blocking call interrupted by one of these signals
  // can return EINTR.
  struct sigaction sa {};
  sa.sa_handler = &Application::OnQuitSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

void Application::Quit(int exitStatus) {
  // The first quit keeps its status: Quit(2) then Quit(0) ends with 2. Fatal overwrites it
  // whenever it comes.
  if (!quit_) status_ = exitStatus;
  quit_ = true;
}

void Application::Fatal(int exitStatus, const char* fmt, ...) {
  char line[1024];
  va_list args;
  va_start(args, fmt);
  // Longer messages are cut to 1023 characters plus the terminator.
  vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  Log::Error("%s", line);
  quit_ = true;
  status_ = exitStatus;
}

bool Application::IsOpenableAddress(const std::string& url) {
  static const char* const kSchemes[] = {"https://", "http://", "market://"};
  bool known = false;
  for (const char* scheme : kSchemes) known = known || url.rfind(scheme, 0) == 0;
  if (!known || url.size() > 2048) return false;
  for (const char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x21 || c >= 0x7F) return false;  // no spaces, control or non-ASCII characters
  }
  return true;
}

bool Application::OpenURL(const std::string& url) {
  if (!IsOpenableAddress(url)) {
    Log::Warn("refusing to open an address that is not plain http, https or store");
    return false;
  }
  if (headless_) {
    Log::Info("open address (headless, not opened): %s", url.c_str());
    return true;
  }
  // Argument vector, never a shell: the address cannot become a command.
  char prog[] = "xdg-open";
  std::string arg = url;
  char* argv[] = {prog, arg.data(), nullptr};
  // The opener's own output (its tools' complaints) goes to our log, not to
  // the game's stderr: a pipe the waiting thread reads.
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    Log::Warn("cannot start xdg-open to open an address (no pipe: %s)", std::strerror(errno));
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  pid_t pid;
  // The error comes back as the result, not through errno.
  const int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The reader sees the end of the pipe only when no write end is open, so the parent must drop
  // its own or the thread would wait forever.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    Log::Warn("cannot start xdg-open to open an address (error %d)", rc);
    return false;
  }
  // The opener's own answer comes later: a thread waits for it (so no
  // finished child is left behind) and logs what really happened.
  std::thread([pid, url, fd = out[0]] {
    std::string said;
    char buf[512];
    // Reading goes on past the 4096 limit so the child cannot block on a full pipe. The last chunk
    // kept may bring the text to 4095 + 512 = 4607 bytes.
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
      if (n > 0 && said.size() < 4096) said.append(buf, static_cast<size_t>(n));
    close(fd);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return;
    const std::string first = said.substr(0, said.find('\n'));
    if (!said.empty()) Log::Debug("xdg-open said: %s", said.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      Log::Info("opened address in the system browser: %s", url.c_str());
    } else if (WIFEXITED(status)) {
      Log::Warn("the system could not open %s (xdg-open ended with status %d%s%s)", url.c_str(), WEXITSTATUS(status),
                first.empty() ? "" : ": ", first.c_str());
    } else {
      Log::Warn("the system could not open %s (xdg-open was stopped by a signal)", url.c_str());
    }
  }).detach();
  return true;
}

void Application::KeepScreenOn(bool on) { keepScreenOn_ = on; }

}  // namespace dl
