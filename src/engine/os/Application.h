// The application as a whole: quitting with an exit status, the fatal tier
// of errors, the run mode, and what the phone's system offers (opening an
// address outside the game, keeping the screen awake).
#pragma once

#include <string>

namespace dl {

class Application {
 public:
  static void Quit(int exitStatus = 0);
  // Logs one error line and ends the run with `exitStatus`.
  static void Fatal(int exitStatus, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  static bool quitRequested() { return quit_; }
  static int exitStatus() { return status_; }
  static void ResetQuit() {
    quit_ = false;
    status_ = 0;
  }

  static bool headless() { return headless_; }
  static void SetHeadless(bool h) { headless_ = h; }

  // The one way out of the game to an address: http, https or the app
  // store's scheme, handed to xdg-open as an argument (no shell). Anything
  // else is refused with a log line; false on refusal or when the opener
  // cannot start. Its outcome is logged once it has finished.
  static bool OpenURL(const std::string& url);
  static bool IsOpenableAddress(const std::string& url);
  static void KeepScreenOn(bool on);
  static bool screenKeptOn() { return keepScreenOn_; }

 private:
  static inline bool quit_ = false;
  static inline int status_ = 0;
  static inline bool headless_ = false;
  static inline bool keepScreenOn_ = false;
};

}  // namespace dl
