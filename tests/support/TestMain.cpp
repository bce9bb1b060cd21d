// The suite's entry point: every component type a scene may name is
// registered before the first test, as the runner does at start-up.
#include <gtest/gtest.h>

#include "dev/DevComponents.h"

int main(int argc, char** argv) {
  dl::RegisterDevComponents();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
