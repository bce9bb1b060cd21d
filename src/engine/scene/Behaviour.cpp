/*
 * Connects a behaviour to the world's update list while it is live, and hands its routines to
 * RoutineScheduler with itself as the owner.
 */
#include "engine/scene/Behaviour.h"

#include "engine/scene/World.h"

namespace dl {

Behaviour::~Behaviour() {
  RoutineScheduler::StopAll(*this);
  // A negative index means it is not in the list.
  if (liveIndex_ >= 0 && World::Exists()) World::Get().RemoveLive(*this);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) { return RoutineScheduler::Start(*this, std::move(routine)); }
void Behaviour::StopRoutine(RoutineHandle& handle) { RoutineScheduler::Stop(handle); }
void Behaviour::StopAllRoutines() { RoutineScheduler::StopAll(*this); }

void Behaviour::OnBecameLive() { World::Get().AddLive(*this); }
void Behaviour::OnLeftLive() {
  if (World::Exists()) World::Get().RemoveLive(*this);
}

}  // namespace dl
