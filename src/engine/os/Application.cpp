#include "engine/os/Application.h"

#include <signal.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdarg>
#include <cstdio>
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
  if (gFrameClock && gFrameClock(dt)) return dt;
  return measured;
}

void Application::InstallQuitSignals() {
  struct sigaction sa {};
  sa.sa_handler = &Application::OnQuitSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

void Application::Quit(int exitStatus) {
  if (!quit_) status_ = exitStatus;
  quit_ = true;
}

void Application::Fatal(int exitStatus, const char* fmt, ...) {
  char line[1024];
  va_list args;
  va_start(args, fmt);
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
  pid_t pid;
  const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::Warn("cannot start xdg-open to open an address (error %d)", rc);
    return false;
  }
  // The opener's own answer comes later: a thread waits for it (so no
  // finished child is left behind) and logs what really happened.
  std::thread([pid, url] {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      Log::Info("opened address in the system browser: %s", url.c_str());
    } else if (WIFEXITED(status)) {
      Log::Warn("the system could not open %s (xdg-open ended with status %d)", url.c_str(), WEXITSTATUS(status));
    } else {
      Log::Warn("the system could not open %s (xdg-open was stopped by a signal)", url.c_str());
    }
  }).detach();
  return true;
}

void Application::KeepScreenOn(bool on) { keepScreenOn_ = on; }

}  // namespace dl
