// A fresh World per test, and a behaviour that logs its lifecycle calls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Readouts.h"
#include "engine/core/Time.h"
#include "engine/os/Input.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/InputSystem.h"

namespace dl::test {

// One static log serves the whole test binary and outlives each test, hence the clearing in SetUp.
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls().clear();
    Input::Reset();
    Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
    Readouts::Clear();
  }
  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) world.Tick(dt);
  }
  World world;
  // Declared after world, which its initializer uses: members are built in this order and
  // destroyed in reverse, so input never outlives it.
  InputSystem input{world};
};

}  // namespace dl::test
