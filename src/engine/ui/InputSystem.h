// Joins the world's frame to the input queue: at the start of every frame it
// reads the queued events (keys, pointers to the interface's dispatcher) and
// passes application pause and resume to the world. The runner, the tests'
// worlds and the benchmarks create one beside their World.
#pragma once

#include "engine/scene/World.h"

namespace dl {

class InputSystem final : public EngineSystem {
 public:
  explicit InputSystem(World& world);
  ~InputSystem() override;
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  void BeginFrame() override;

 private:
  World& world_;
};

}  // namespace dl
