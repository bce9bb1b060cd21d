// The attribution analytics platform: install attribution and event upload.
// The game configures it, sends named events and tells it when a session
// ends and starts; the SDK queues events with their time and uploads them in
// batches by its own count and time intervals. One process-wide instance:
// LocalAttribution (no network) unless a test installs another.
#pragma once

#include <string>

namespace dl {

enum class AttributionLogLevel { Verbose, Debug, Info, Warning, Error };

// Upload after this many queued events (the SDK's preset levels).
enum class UploadCountLevel { Minimum = 10, Normal = 30, Maximum = 60 };
// Upload after this many seconds since the last upload (the SDK's preset levels).
enum class UploadTimeLevel { Minimum = 30, Normal = 60, Maximum = 120 };

class AttributionSdk {
 public:
  virtual ~AttributionSdk() = default;

  virtual void InitPlugin() = 0;
  virtual void SetLogLevel(AttributionLogLevel level) = 0;
  virtual void InstallDeferredDeepLinkHandler() = 0;  // the SDK's own handler
  virtual void SetCallbackObjectName(const std::string& name) = 0;
  virtual void SetUploadCountInterval(UploadCountLevel level) = 0;
  virtual void SetUploadTimeInterval(UploadTimeLevel level) = 0;
  virtual void SendEvent(const std::string& name) = 0;
  virtual void StartSession() = 0;
  virtual void EndSession() = 0;

  // The process-wide SDK; `sdk` (not owned, nullptr: the local one) replaces it.
  static AttributionSdk& Get();
  static void Install(AttributionSdk* sdk);
};

}  // namespace dl
