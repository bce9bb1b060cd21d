#include "engine/os/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdarg>
#include <cstdio>

#include "engine/core/Log.h"

extern char** environ;

namespace dl {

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

bool Application::OpenURL(const std::string& url) {
  const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  bool clean = web;
  for (const char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x21 || c == 0x7F) clean = false;  // no spaces or control characters
  }
  if (!clean) {
    Log::Warn("refusing to open an address that is not plain http or https");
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
  Log::Info("opened address in the system browser: %s", url.c_str());
  return true;
}

void Application::KeepScreenOn(bool on) { keepScreenOn_ = on; }

}  // namespace dl
