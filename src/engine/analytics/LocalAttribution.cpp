/*
 * Numbers events, appends them as JSON lines to a queue file and moves them in batches to an
 * upload file. InitPlugin has to come first: it reloads the unsent lines and finds the highest
 * sequence number, and Record drops events until then. SendEvent, StartSession and EndSession go
 * through Record, which calls Upload when a batch is due. queue_ holds the unsent lines in memory,
 * so a batch can still go out when the queue file cannot be written.
 */
#include "engine/analytics/LocalAttribution.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace dl {

namespace {
AttributionSdk* gInstalled = nullptr;

constexpr std::streamoff kTailBytes = 4096;  // bytes read from the upload file's end: more than one line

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
  // Cleared first, so that a second InitPlugin does not queue the file's lines twice.
  queue_.clear();
  // What an earlier run queued and never uploaded goes with the next batch.
  std::ifstream in(queuePath());
  for (std::string line; std::getline(in, line);) {
    nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
    if (e.is_discarded() || !e.is_object()) continue;  // a line cut short by a kill
    queue_.push_back(line);
    if (e.contains("seq") && e["seq"].is_number_unsigned())
      sequence_ = std::max(sequence_, e["seq"].get<uint64_t>());
  }
  // The upload file only grows: its last line holds the highest number sent.
  std::ifstream uploaded(uploadPath(), std::ios::binary | std::ios::ate);
  const std::streamoff size = uploaded ? static_cast<std::streamoff>(uploaded.tellg()) : 0;
  if (size > 0) {
    const std::streamoff from = std::max<std::streamoff>(0, size - kTailBytes);
    uploaded.seekg(from);
    std::string tail(static_cast<size_t>(size - from), '\0');
    uploaded.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    while (!tail.empty() && tail.back() == '\n') tail.pop_back();
    // With the trailing newlines gone, the last newline left is the one before the final line; if
    // there is none, the whole tail is that line.
    const size_t start = tail.rfind('\n');
    nlohmann::json e = nlohmann::json::parse(tail.substr(start == std::string::npos ? 0 : start + 1), nullptr, false);
    if (!e.is_discarded() && e.is_object() && e.contains("seq") && e["seq"].is_number_unsigned())
      sequence_ = std::max(sequence_, e["seq"].get<uint64_t>());
  }
}

void LocalAttribution::Record(const char* kind, const std::string& name) {
  if (!initialised_) {
    Log::Warn("attribution: \"%s\" before the plug-in was initialised; dropped", name.c_str());
    return;
  }
  const WallClock::TimePoint now = WallClock::Now();
  // kind becomes the JSON key, so a first SendEvent("x") gives "event": "x" with "seq": 1. dump()
  // escapes line breaks inside strings, which keeps each event on one line.
  nlohmann::json e = {{"seq", ++sequence_}, {"time_ms", Millis(now)}, {kind, name}};
  const std::string line = e.dump();
  std::ofstream out(queuePath(), std::ios::app);
  out << line << '\n';
  out.flush();
  if (!out) writeLog_.Warn("attribution: cannot write %s; events are kept in memory only", queuePath().c_str());
  queue_.push_back(line);
  // The count includes this event: at the default 30 the thirtieth one sends the batch. The time
  // interval is tested only here, so an idle spell sends nothing until the next event.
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
