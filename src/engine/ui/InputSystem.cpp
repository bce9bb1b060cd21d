/*
 * Adds itself to the world for its own lifetime, so the World must be destroyed after it.
 */
#include "engine/ui/InputSystem.h"

#include "engine/os/Input.h"

namespace dl {

InputSystem::InputSystem(World& world) : world_(world) { world_.AddSystem(this); }

InputSystem::~InputSystem() { world_.RemoveSystem(this); }

void InputSystem::BeginFrame() {
  Input::BeginFrame([this](bool paused) { world_.SendApplicationPause(paused); });
}

}  // namespace dl
