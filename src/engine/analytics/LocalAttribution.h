// The attribution SDK with no network: every event (named events, session
// starts and ends) is appended at once to a queue file in the data dir, so a
// quit or a kill loses nothing, and "uploaded" in batches, when the queue
// reaches the count interval, when the time interval has passed since the
// last upload, or when a session ends, by appending the batch to the upload
// file and emptying the queue. Events left queued by an earlier run go with
// the next batch. Files: "attribution-queue.jsonl", "attribution.jsonl".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/analytics/AttributionSdk.h"
#include "engine/core/Log.h"
#include "engine/core/WallClock.h"

namespace dl {

class LocalAttribution final : public AttributionSdk {
 public:
  // Files in `dir`; empty: the data dir at InitPlugin.
  explicit LocalAttribution(std::string dir = "");

  void InitPlugin() override;
  void SetLogLevel(AttributionLogLevel level) override { level_ = level; }
  void InstallDeferredDeepLinkHandler() override { deepLinks_ = true; }
  void SetCallbackObjectName(const std::string& name) override { callbackObject_ = name; }
  void SetUploadCountInterval(UploadCountLevel level) override { countInterval_ = static_cast<int>(level); }
  void SetUploadTimeInterval(UploadTimeLevel level) override { timeInterval_ = static_cast<int>(level); }
  void SendEvent(const std::string& name) override;
  void StartSession() override;
  void EndSession() override;

  bool initialised() const { return initialised_; }
  AttributionLogLevel logLevel() const { return level_; }
  bool deepLinkHandler() const { return deepLinks_; }
  const std::string& callbackObject() const { return callbackObject_; }
  int countInterval() const { return countInterval_; }  // events
  int timeInterval() const { return timeInterval_; }    // seconds
  size_t queued() const { return queue_.size(); }
  std::string queuePath() const;
  std::string uploadPath() const;

 private:
  void Record(const char* kind, const std::string& name);
  void Upload();
  std::string dir_;
  bool initialised_ = false;
  AttributionLogLevel level_ = AttributionLogLevel::Info;
  bool deepLinks_ = false;
  std::string callbackObject_;
  int countInterval_ = static_cast<int>(UploadCountLevel::Normal);
  int timeInterval_ = static_cast<int>(UploadTimeLevel::Normal);
  std::vector<std::string> queue_;  // JSON lines not yet uploaded
  uint64_t sequence_ = 0;           // numbers the events of this install
  WallClock::TimePoint lastUpload_{};
  LogOnce writeLog_;  // the store's files cannot be written: said once
};

}  // namespace dl
