/*
 * Adds the race recorder and the replay player to the component registry in one call.
 */
#include "game/replay/ReplayComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/replay/RaceRecorder.h"
#include "game/replay/ReplayPlayer.h"

namespace dl {

void RegisterReplayComponents() { ComponentRegistry::RegisterTypes<RaceRecorder, ReplayPlayer>(); }

}  // namespace dl
