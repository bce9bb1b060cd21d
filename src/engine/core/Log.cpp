/*
 * Formats each message once, then offers it to stderr and to the log file, each with its own level
 * threshold. The public calls are thin wrappers around Write, which also keeps the warning count
 * and the last line. LogOnce puts a filter in front of that same path. One mutex guards the file,
 * its byte count and the message state.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace dl {
namespace {

std::mutex gMutex;
FILE* gFile = nullptr;
std::string gPath;
long gFileBytes = 0;
long gMaxBytes = Log::kDefaultMaxFileBytes;
LogLevel gStderrLevel = LogLevel::Warn;  // a normal start prints nothing; the log file has the rest
LogLevel gFileLevel = LogLevel::Info;

// The file grown past its bound becomes "<path>.1" (the one before is
// dropped) and a fresh file starts. Under gMutex.
void Rotate() {
  std::fclose(gFile);
  const std::string old = gPath + ".1";
  std::rename(gPath.c_str(), old.c_str());
  // If this open fails, gFile is null and Write goes on with stderr alone.
  gFile = std::fopen(gPath.c_str(), "w");
  gFileBytes = 0;
}
int gWarnings = 0;
char gLast[1024] = {};

// Messages are cut at 1023 characters. The count and the last line are updated even when both
// thresholds reject the message. The level must not be Off, which has no entry in kNames.
void Write(LogLevel level, const char* fmt, va_list args) {
  static const char* const kNames[] = {"debug", "info", "warn", "error"};
  char line[1024];
  vsnprintf(line, sizeof line, fmt, args);
  std::lock_guard lock(gMutex);
  if (level >= LogLevel::Warn) ++gWarnings;
  std::snprintf(gLast, sizeof gLast, "%s", line);
  const char* name = kNames[static_cast<int>(level)];
  if (level >= gStderrLevel) std::fprintf(stderr, "[%s] %s\n", name, line);
  if (gFile && level >= gFileLevel) {
    const int n = std::fprintf(gFile, "[%s] %s\n", name, line);
    std::fflush(gFile);
    if (n > 0) gFileBytes += n;
    // Checked after the write, so the line that crosses the bound stays in the old file.
    if (gFileBytes > gMaxBytes) Rotate();
  }
}

}  // namespace

void Log::OpenFile(const std::string& path) {
  std::lock_guard lock(gMutex);
  if (gFile) std::fclose(gFile);
  gPath = path;
  gFile = std::fopen(path.c_str(), "a");
  if (!gFile) {
    std::fprintf(stderr, "[warn] cannot open log file %s\n", path.c_str());
    return;
  }
  // Append mode need not start at the end, and the size left by earlier runs has to count towards
  // the bound.
  std::fseek(gFile, 0, SEEK_END);
  gFileBytes = std::ftell(gFile);
  if (gFileBytes > gMaxBytes) Rotate();
}

void Log::SetMaxFileBytes(long bytes) {
  std::lock_guard lock(gMutex);
  gMaxBytes = bytes;
}

void Log::Close() {
  std::lock_guard lock(gMutex);
  if (gFile) std::fclose(gFile);
  gFile = nullptr;
  gPath.clear();
}

void Log::SetStderrLevel(LogLevel level) { gStderrLevel = level; }
void Log::SetFileLevel(LogLevel level) { gFileLevel = level; }

// Matches lower-case names only; on failure out is left untouched.
bool Log::ParseLevel(const std::string& t, LogLevel& out) {
  if (t == "debug") out = LogLevel::Debug;
  else if (t == "info") out = LogLevel::Info;
  else if (t == "warn") out = LogLevel::Warn;
  else if (t == "error") out = LogLevel::Error;
  else if (t == "off") out = LogLevel::Off;
  else return false;
  return true;
}

// Variadic arguments can only be passed on as a va_list. The enclosing function must name its
// format parameter fmt.
#define DL_LOG_BODY(level)   \
  va_list args;              \
  va_start(args, fmt);       \
  Write(level, fmt, args);   \
  va_end(args)

void Log::Debug(const char* fmt, ...) { DL_LOG_BODY(LogLevel::Debug); }
void Log::Info(const char* fmt, ...) { DL_LOG_BODY(LogLevel::Info); }
void Log::Warn(const char* fmt, ...) { DL_LOG_BODY(LogLevel::Warn); }
void Log::Error(const char* fmt, ...) { DL_LOG_BODY(LogLevel::Error); }

int Log::WarningCount() {
  std::lock_guard lock(gMutex);
  return gWarnings;
}

std::string Log::LastLine() {
  std::lock_guard lock(gMutex);
  return gLast;
}

void LogOnce::Warn(const char* fmt, ...) {
  if (said_) return;
  said_ = true;
  DL_LOG_BODY(LogLevel::Warn);
}

void LogOnce::Error(const char* fmt, ...) {
  if (said_) return;
  said_ = true;
  DL_LOG_BODY(LogLevel::Error);
}

void LogOnce::WarnFor(std::string_view key, const char* fmt, ...) {
  if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) return;
  // Stored as an owned string, so the caller's view need not outlive the call.
  keys_.emplace_back(key);
  DL_LOG_BODY(LogLevel::Warn);
}

void LogOnce::Reset() {
  said_ = false;
  keys_.clear();
}

}  // namespace dl
