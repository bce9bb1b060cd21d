/*
 * Keeps one four-word xorshift state that each draw advances, so the number and order of draws
 * decide all later values. InitState and SetState restart the stream at a known point. The salt is
 * stored apart and does not affect it.
 */
#include "engine/core/Random.h"

namespace dl {
namespace {
uint32_t s[4] = {123456789u, 362436069u, 521288629u, 88675123u};
uint32_t gSalt = 0;
}  // namespace

void Random::InitState(int32_t seed) {
  // Same initialisation as the classic MT-style seeding: a linear recurrence.
  s[0] = static_cast<uint32_t>(seed);
  // The + 1 keeps the state from being all zero, which xorshift could never leave: seed 0 gives 0,
  // 1, 1812433254 and so on.
  s[1] = s[0] * 1812433253u + 1u;
  s[2] = s[1] * 1812433253u + 1u;
  s[3] = s[2] * 1812433253u + 1u;
}

uint32_t Random::Next() {
  uint32_t t = s[0] ^ (s[0] << 11);
  s[0] = s[1];
  s[1] = s[2];
  s[2] = s[3];
  s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
  return s[3];
}

int Random::Range(int lo, int hi) {
  // An empty range draws nothing, so it does not advance the stream.
  if (hi <= lo) return lo;
  const uint32_t span = static_cast<uint32_t>(hi - lo);
  return lo + static_cast<int>(Next() % span);
}

float Random::Value() { return static_cast<float>(Next() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu); }

float Random::Range(float lo, float hi) { return lo + (hi - lo) * Value(); }

Random::State Random::GetState() { return {{s[0], s[1], s[2], s[3]}}; }

void Random::SetState(const State& state) {
  for (int i = 0; i < 4; ++i) s[i] = state.words[i];
}

void Random::SetRunSalt(uint32_t salt) { gSalt = salt; }
uint32_t Random::RunSalt() { return gSalt; }

}  // namespace dl
