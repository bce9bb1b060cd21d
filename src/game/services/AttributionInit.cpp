/*
 * Brings the analytics SDK up in two steps: the plug-in in Awake, the rest in a routine begun by
 * Start. Pause and resume drive the session directly, whether or not that routine has finished.
 */
#include "game/services/AttributionInit.h"

#include "engine/analytics/AttributionSdk.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace dl {

DL_DEFINE_COMPONENT(AttributionInit);

void AttributionInit::Awake() {
  // Only a root object is moved out of the scene's reach here; under a parent it is left as it is.
  if (!gameObject().transform.parent()) World::Get().DontDestroyOnLoad(gameObject());
  AttributionSdk::Get().InitPlugin();
}

void AttributionInit::Start() { StartRoutine(Init()); }

Routine AttributionInit::Init() {
  co_await WaitSeconds(kInitDelay);
  AttributionSdk& sdk = AttributionSdk::Get();
  sdk.SetLogLevel(AttributionLogLevel::Error);
  sdk.InstallDeferredDeepLinkHandler();
  sdk.SetCallbackObjectName(kCallbackObject);
  sdk.SetUploadCountInterval(UploadCountLevel::Normal);
  sdk.SetUploadTimeInterval(UploadTimeLevel::Normal);
  // Sent last, once the settings above have been made.
  sdk.SendEvent(kStartEvent);
  Log::Debug("attribution: the SDK is ready");
}

void AttributionInit::OnApplicationPause(bool paused) {
  if (paused) {
    Log::Info("go to Background");
    AttributionSdk::Get().EndSession();
  } else {
    Log::Info("go to Foreground");
    AttributionSdk::Get().StartSession();
  }
}

}  // namespace dl
