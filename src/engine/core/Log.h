// The debug log: levelled lines to stderr and to "driftline.log" in the data
// dir (info and above unless set otherwise; past 1 MiB the file becomes
// "driftline.log.1" and a fresh one starts). Every subsystem writes its
// plain failure lines here; secrets never go into a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dl {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3, Off = 4 };

class Log {
 public:
  static constexpr long kDefaultMaxFileBytes = 1L << 20;

  // Opens (appends to) the log file; lines before this go to stderr only.
  static void OpenFile(const std::string& path);
  // The size past which the file is rotated (tests).
  static void SetMaxFileBytes(long bytes);
  static void Close();
  static void SetStderrLevel(LogLevel level);
  static void SetFileLevel(LogLevel level);
  static bool ParseLevel(const std::string& text, LogLevel& out);

  static void Debug(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
  static void Info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
  static void Warn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
  static void Error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

  // Lines written at Warn or above since start (tests read it).
  static int WarningCount();
  // The last line written at any level, without its prefix.
  static std::string LastLine();
};

// A warning that is worth one line, not one per frame: the first Warn (or
// Error) through it is written, later ones are dropped until Reset(). WarnFor
// says it once per key (a name, a path). Kept by whoever repeats the fault;
// not shared between threads.
class LogOnce {
 public:
  void Warn(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void Error(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void WarnFor(std::string_view key, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  void Reset();

 private:
  bool said_ = false;
  std::vector<std::string> keys_;  // said for these keys
};

}  // namespace dl
