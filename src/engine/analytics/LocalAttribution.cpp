#include "engine/analytics/LocalAttribution.h"

#include <chrono>
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace dl {

namespace {
AttributionSdk* gInstalled = nullptr;

constexpr std::streamoff kTailBytes = 4096;  // bytes read from the upload file's end: more than one line
// Bytes of the queue file read at start, from its end: thousands of events,
// far more than the upload intervals let wait; anything older is dropped.
constexpr std::streamoff kQueueTailBytes = 1 << 20;
// Event numbers stay below 2^53, which every JSON reader holds exactly; a
// larger number in a file is not ours and is ignored.
constexpr uint64_t kMaxSequence = uint64_t{1} << 53;

// Up to `maxBytes` from the end of `path`, starting at a line's start; `cut`
// says whether anything before was left unread.
std::string ReadTail(const std::string& path, std::streamoff maxBytes, bool& cut) {
  cut = false;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  if (size <= 0) return "";
  const std::streamoff from = std::max<std::streamoff>(0, size - maxBytes);
  in.seekg(from);
  std::string tail(static_cast<size_t>(size - from), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  tail.resize(static_cast<size_t>(in.gcount()));
  if (from > 0) {  // the first line is a part of one
    cut = true;
    const size_t nl = tail.find('\n');
    tail.erase(0, nl == std::string::npos ? tail.size() : nl + 1);
  }
  return tail;
}

// The event's number when it is one of ours, else 0.
uint64_t SequenceOf(const nlohmann::json& e) {
  if (!e.is_object() || !e.contains("seq") || !e["seq"].is_number_unsigned()) return 0;
  const uint64_t s = e["seq"].get<uint64_t>();
  return s < kMaxSequence ? s : 0;
}

int64_t Millis(WallClock::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}
}  // namespace

AttributionSdk& AttributionSdk::Get() {
  static LocalAttribution local;
  return gInstalled ? *gInstalled : local;
}

void AttributionSdk::Install(AttributionSdk* sdk) { gInstalled = sdk; }

LocalAttribution::LocalAttribution(std::string dir) : dir_(std::move(dir)) {}

std::string LocalAttribution::queuePath() const { return dir_ + "/attribution-queue.jsonl"; }
std::string LocalAttribution::uploadPath() const { return dir_ + "/attribution.jsonl"; }

void LocalAttribution::InitPlugin() {
  if (dir_.empty()) dir_ = Paths::DataDir();
  initialised_ = true;
  lastUpload_ = WallClock::Now();
  queue_.clear();
  // What an earlier run queued and never uploaded goes with the next batch:
  // its newest events, read from the file's end.
  bool cut = false;
  std::istringstream in(ReadTail(queuePath(), kQueueTailBytes, cut));
  if (cut)
    Log::Warn("attribution: %s is larger than %lld bytes; only its newest events are kept", queuePath().c_str(),
              static_cast<long long>(kQueueTailBytes));
  for (std::string line; std::getline(in, line);) {
    nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
    if (e.is_discarded() || !e.is_object()) continue;  // a line cut short by a kill
    queue_.push_back(line);
    sequence_ = std::max(sequence_, SequenceOf(e));
  }
  // The upload file only grows: its last line holds the highest number sent.
  std::string tail = ReadTail(uploadPath(), kTailBytes, cut);
  while (!tail.empty() && tail.back() == '\n') tail.pop_back();
  if (!tail.empty()) {
    const size_t start = tail.rfind('\n');
    sequence_ = std::max(sequence_, SequenceOf(nlohmann::json::parse(
                                        tail.substr(start == std::string::npos ? 0 : start + 1), nullptr, false)));
  }
}

void LocalAttribution::Record(const char* kind, const std::string& name) {
  if (!initialised_) {
    Log::Warn("attribution: \"%s\" before the plug-in was initialised; dropped", name.c_str());
    return;
  }
  const WallClock::TimePoint now = WallClock::Now();
  // Never wraps: at the last number (unreachable by real play) events share it.
  if (sequence_ + 1 < kMaxSequence) ++sequence_;
  nlohmann::json e = {{"seq", sequence_}, {"time_ms", Millis(now)}, {kind, name}};
  const std::string line = e.dump();
  std::ofstream out(queuePath(), std::ios::app);
  out << line << '\n';
  out.flush();
  if (!out) writeLog_.Warn("attribution: cannot write %s; events are kept in memory only", queuePath().c_str());
  queue_.push_back(line);
  const bool countDue = static_cast<int>(queue_.size()) >= countInterval_;
  const bool timeDue = now - lastUpload_ >= std::chrono::seconds(timeInterval_);
  if (countDue || timeDue) Upload();
}

void LocalAttribution::Upload() {
  if (queue_.empty()) return;
  {
    std::ofstream out(uploadPath(), std::ios::app);
    for (const std::string& line : queue_) out << line << '\n';
    out.flush();
    if (!out) {  // keep the queue for the next try
      writeLog_.Warn("attribution: cannot write %s; the batch waits", uploadPath().c_str());
      return;
    }
  }
  // The queue file is emptied only after the batch is written: a kill between the two steps sends
  // the lines twice instead of losing them.
  std::ofstream(queuePath(), std::ios::trunc).flush();
  if (level_ <= AttributionLogLevel::Info) Log::Debug("attribution: uploaded %zu events", queue_.size());
  queue_.clear();
  // Moved only on success, so a batch that was due and failed stays due and is tried again with
  // the next event.
  lastUpload_ = WallClock::Now();
}

void LocalAttribution::SendEvent(const std::string& name) { Record("event", name); }

void LocalAttribution::StartSession() { Record("session", "start"); }

// If Record has already sent the batch, or dropped the event, the queue is empty and Upload
// returns at once.
void LocalAttribution::EndSession() {
  Record("session", "end");
  Upload();  // a session's end sends what is queued
}

}  // namespace dl
