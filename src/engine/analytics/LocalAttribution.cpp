#include "engine/analytics/LocalAttribution.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace dl {

namespace {
AttributionSdk* gInstalled = nullptr;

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
  // What an earlier run queued and never uploaded goes with the next batch.
  std::ifstream in(queuePath());
  for (std::string line; std::getline(in, line);) {
    nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
    if (e.is_discarded() || !e.is_object()) continue;  // a line cut short by a kill
    queue_.push_back(line);
    if (e.contains("seq") && e["seq"].is_number_unsigned())
      sequence_ = std::max(sequence_, e["seq"].get<uint64_t>());
  }
  std::ifstream uploaded(uploadPath());
  for (std::string line; std::getline(uploaded, line);) {
    nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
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
  nlohmann::json e = {{"seq", ++sequence_}, {"time_ms", Millis(now)}, {kind, name}};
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
  std::ofstream(queuePath(), std::ios::trunc).flush();
  if (level_ <= AttributionLogLevel::Info) Log::Debug("attribution: uploaded %zu events", queue_.size());
  queue_.clear();
  lastUpload_ = WallClock::Now();
}

void LocalAttribution::SendEvent(const std::string& name) { Record("event", name); }

void LocalAttribution::StartSession() { Record("session", "start"); }

void LocalAttribution::EndSession() {
  Record("session", "end");
  Upload();  // a session's end sends what is queued
}

}  // namespace dl
