/*
 * Registers the game's, the replay's and the developer bots' component types in one call, so
 * callers need no separate registration.
 */
#include "dev/DevComponents.h"

#include "dev/bots/AutoPilot.h"
#include "dev/bots/GameAutoplay.h"
#include "dev/bots/HumanDriver.h"
#include "dev/bots/Monkey.h"
#include "dev/bots/RaceSandbox.h"
#include "dev/bots/StartTouch.h"
#include "engine/scene/ComponentRegistry.h"
#include "game/GameComponents.h"
#include "game/replay/ReplayComponents.h"

namespace dl {

void RegisterDevComponents() {
  RegisterGameComponents();
  RegisterReplayComponents();
  // A new bot needs its header included above and its type added to this list.
  ComponentRegistry::RegisterTypes<AutoPilot,
                                    GameAutoplay,
                                    HumanDriver,
                                    Monkey,
                                    RaceSandbox,
                                    StartTouch>();
}

}  // namespace dl
