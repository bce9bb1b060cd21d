/*
 * Emits particles and moves them in a pool whose first count_ slots are the living ones. Awake
 * sizes the pool, Play starts a cycle, and Update steps it through Simulate, which ages and moves
 * the living before Spawn adds new ones. A changed maxParticles takes effect at the next Play.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

namespace dl {

DL_DEFINE_COMPONENT(ParticleSystem);

void ParticleSystem::DescribeFields(FieldTable<ParticleSystem>& t) {
  t.Add("playOnAwake", &ParticleSystem::playOnAwake);
  t.Add("loop", &ParticleSystem::loop);
  t.Add("duration", &ParticleSystem::duration);
  t.Add("rate", &ParticleSystem::rate);
  t.Add("burst", &ParticleSystem::burst);
  t.Add("lifetime", &ParticleSystem::lifetime);
  t.Add("speed", &ParticleSystem::speed);
  t.Add("spread", &ParticleSystem::spread);
  t.Add("radius", &ParticleSystem::radius);
  t.Add("gravity", &ParticleSystem::gravity);
  t.Add("startSize", &ParticleSystem::startSize);
  t.Add("endSize", &ParticleSystem::endSize);
  t.Add("startColor", &ParticleSystem::startColor);
  t.Add("endColor", &ParticleSystem::endColor);
  t.Add("additive", &ParticleSystem::additive);
  t.Add("maxParticles", &ParticleSystem::maxParticles);
}

auto ParticleSystem::Live() -> LiveList<ParticleSystem, &ParticleSystem::liveIndex_>& {
  static LiveList<ParticleSystem, &ParticleSystem::liveIndex_> list(256);
  return list;
}

ParticleSystem::~ParticleSystem() { Live().Remove(this); }

void ParticleSystem::Awake() {
  rng_ = gameObject().instanceId() * 2654435761u + 1u;  // its own stream: effects never touch the game's random
  SizePool();
}

void ParticleSystem::OnEnable() {
  Live().Add(this);
  if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
  Live().Remove(this);
  Stop();
  Clear();
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

void ParticleSystem::SizePool() {
  const size_t n = static_cast<size_t>(std::clamp(maxParticles, 0, kMaxPerSystem));
  if (pool_.size() == n) return;
  pool_.resize(n);
  count_ = std::min(count_, static_cast<int>(n));
}

void ParticleSystem::Play() {
  SizePool();
  emitting_ = true;
  elapsed_ = 0;
  emitCarry_ = 0;
  pendingBurst_ = std::max(burst, 0);
}

void ParticleSystem::Stop() {
  emitting_ = false;
  pendingBurst_ = 0;
}

void ParticleSystem::Clear() { count_ = 0; }

float ParticleSystem::NextRandom() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // 24 bits fit a float exactly, so the largest result, 16777215/16777216, stays below 1.
  return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::Spawn(int n, float dt) {
  if (n <= 0 || lifetime <= 0) return;
  const Vec3 origin = transform().position();
  const Quat rot = transform().rotation();
  const float cosSpread = std::cos(std::clamp(spread, 0.0f, 180.0f) * kDegToRad);
  const int room = static_cast<int>(pool_.size()) - count_;
  // When the pool is full the surplus is dropped, not queued.
  n = std::min(n, room);
  for (int i = 0; i < n; ++i) {
    // Uniform direction in the cone around +z.
    const float cosT = 1.0f - NextRandom() * (1.0f - cosSpread);
    const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
    const float phi = NextRandom() * 6.2831853f;
    const Vec3 dir = rot * Vec3(sinT * std::cos(phi), sinT * std::sin(phi), cosT);
    Vec3 offset(0);
    if (radius > 0) {
      const Vec3 r(NextRandom() * 2 - 1, NextRandom() * 2 - 1, NextRandom() * 2 - 1);
      // 0.577 is about 1/sqrt(3), so a corner of the random cube lies at `radius` from the object.
      offset = r * radius * 0.577f;
    }
    Particle& p = pool_[static_cast<size_t>(count_++)];
    p.velocity = dir * speed;
    // Spread the frame's births over the frame, so a moving emitter leaves an even trail.
    p.age = dt * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
    // With n = 2 and dt = 0.02 the ages are 0.005 and 0.015, and each particle starts that far
    // along its path.
    p.position = origin + offset + p.velocity * p.age;
    p.lifetime = lifetime;
  }
}

void ParticleSystem::Simulate(float dt) {
  // NaN also fails this test and counts as no time.
  if (!(dt > 0)) dt = 0;
  if (simulation_) {
    const float fall = gravity * dt;
    for (int i = 0; i < count_;) {
      Particle& p = pool_[static_cast<size_t>(i)];
      p.age += dt;
      if (p.age >= p.lifetime) {
        // i stays put, so the particle moved in still gets its step this frame.
        p = pool_[static_cast<size_t>(--count_)];  // the last one takes its slot
        continue;
      }
      p.velocity.y -= fall;
      p.position += p.velocity * dt;
      ++i;
    }
  }
  if (!emitting_) return;
  if (pendingBurst_ > 0) {
    // A burst is born at age 0 and goes before the rate, so it takes free slots first. With
    // simulation off it is discarded.
    if (simulation_) Spawn(pendingBurst_, 0);
    pendingBurst_ = 0;
  }
  const bool timed = duration > 0;
  // A one-shot emits only for what is left of its duration: at elapsed_ 0.9 of 1 and dt 0.3, that
  // is 0.1 s.
  const float emitDt = (timed && !loop) ? std::min(dt, std::max(duration - elapsed_, 0.0f)) : dt;
  if (simulation_ && rate > 0) {
    emitCarry_ += rate * emitDt;
    const int n = static_cast<int>(emitCarry_);
    // At rate 20 and dt 0.03 the carry is 0.6, then 1.2: one particle, 0.2 kept.
    emitCarry_ -= static_cast<float>(n);
    Spawn(n, emitDt);
  }
  elapsed_ += dt;
  if (timed && elapsed_ >= duration) {
    if (loop) {
      // The overshoot carries into the next cycle, 1.02 of 1 becoming 0.02. The new burst waits
      // for the next step.
      elapsed_ = std::fmod(elapsed_, duration);
      pendingBurst_ = std::max(burst, 0);
    } else {
      emitting_ = false;
    }
  }
}

}  // namespace dl
