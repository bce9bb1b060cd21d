// Every component type a scene or template of the game may name: the engine's
// and the game's. The runner, the tests and the benchmarks call it first.
#pragma once

namespace dl {

void RegisterGameComponents();

}  // namespace dl
