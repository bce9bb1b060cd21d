#include "dev/DevComponents.h"

#include "dev/bots/AutoPilot.h"
#include "dev/bots/GameAutoplay.h"
#include "dev/bots/HumanDriver.h"
#include "dev/bots/RaceSandbox.h"
#include "dev/bots/StartTouch.h"
#include "engine/scene/ComponentRegistry.h"
#include "game/GameComponents.h"

namespace dl {

void RegisterDevComponents() {
  RegisterGameComponents();
  ComponentRegistry::RegisterTypes<AutoPilot,
                                    GameAutoplay,
                                    HumanDriver,
                                    RaceSandbox,
                                    StartTouch>();
}

}  // namespace dl
