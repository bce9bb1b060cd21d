// The seeded global random generator (xorshift128): one stream for the whole
// game, so that a seed replays a run exactly. The car seeds it at creation;
// `--seed N` sets the salt mixed into every object's hash code.
#pragma once

#include <cstdint>

namespace dl {

class Random {
 public:
  static void InitState(int32_t seed);
  // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Float in [minInclusive, maxInclusive].
  static float Range(float minInclusive, float maxInclusive);
  // Float in [0, 1].
  static float Value();

  // The generator's whole state: a replay stores it at a race's start and
  // puts it back, so the race draws the same road again.
  struct State {
    uint32_t words[4];
  };
  static State GetState();
  static void SetState(const State& state);

  // Salt for object hash codes, from `--seed` (0 by default).
  static void SetRunSalt(uint32_t salt);
  static uint32_t RunSalt();

 private:
  static uint32_t Next();
};

}  // namespace dl
