// Starts the attribution analytics SDK: its plug-in at creation, its
// configuration and the launch event "start android" 3 s of game time after
// the first frame, and a session ended at each pause and started at each
// resume. Lives in the start scene and survives its unloading; nothing else
// talks to the SDK.
#pragma once

#include "engine/scene/Behaviour.h"

namespace dl {

class AttributionInit : public Behaviour {
  DL_COMPONENT(AttributionInit)

 public:
  static constexpr float kInitDelay = 3;  // scaled seconds after the first frame
  static constexpr const char* kCallbackObject = "AOS-SampleObject";
  static constexpr const char* kStartEvent = "start android";

  void Awake() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;

 private:
  Routine Init();
};

}  // namespace dl
