// A particle emitter: bursts and a steady rate of world-space billboards in a
// cone, with colour and size over life, in a pool sized at start. Effect
// objects carry it; the Renderer draws the pools. Without a Renderer
// (headless) nothing is simulated, but Play, Stop and isPlaying still hold.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/LiveList.h"
#include "engine/core/Math.h"
#include "engine/scene/Behaviour.h"

namespace dl {

class ParticleSystem : public Behaviour {
 public:
  DL_COMPONENT(ParticleSystem)
  ~ParticleSystem() override;

  static constexpr int kMaxPerSystem = 4096;  // upper bound of maxParticles

  bool playOnAwake = true;   // plays each time it becomes active and enabled
  bool loop = true;          // repeats its cycle (and its burst) until Stop
  float duration = 1.0f;     // seconds of one emission cycle
  float rate = 20.0f;        // particles per second while emitting
  int burst = 0;             // particles at the start of each cycle
  float lifetime = 1.0f;     // seconds a particle lives
  float speed = 2.0f;        // start speed, world units per second
  float spread = 25.0f;      // half-angle in degrees of the cone around the object's forward (+z); 180: all round
  float radius = 0.0f;       // particles start within this distance of the object (world units)
  float gravity = 0.0f;      // world units per second squared, downward (negative: rises)
  float startSize = 0.5f;    // billboard width at birth, world units
  float endSize = 1.0f;      // at death
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 0};
  bool additive = false;     // adds light (flames, sparks) instead of covering (smoke)
  int maxParticles = 100;    // pool size; more are not emitted

  static void DescribeFields(FieldTable<ParticleSystem>& t);

  struct Particle {
    Vec3 position;  // world
    Vec3 velocity;  // world units per second
    float age;      // seconds
    float lifetime; // seconds
  };

  // Starts a cycle from its beginning (burst first).
  void Play();
  // Stops emitting; living particles fade out on their own.
  void Stop();
  // Removes every living particle.
  void Clear();
  // Emitting, or particles still alive.
  bool isPlaying() const { return emitting_ || count_ > 0; }
  bool isEmitting() const { return emitting_; }
  int particleCount() const { return count_; }
  const Particle* particles() const { return pool_.data(); }  // particleCount() of them
  int poolSize() const { return static_cast<int>(pool_.size()); }

  // One step of `dt` seconds: the emission clock always; the particles only
  // while simulation is on. Update calls it with the scaled frame time.
  void Simulate(float dt);

  // Switched on by the Renderer while it exists.
  static void SetSimulation(bool on) { simulation_ = on; }
  static bool simulation() { return simulation_; }
  // Every live system, in no order.
  static const std::vector<ParticleSystem*>& live() { return Live().items(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void SizePool();
  void Spawn(int n, float dt);
  float NextRandom();  // [0, 1)

  std::vector<Particle> pool_;
  int count_ = 0;
  bool emitting_ = false;
  float elapsed_ = 0;   // seconds into the current cycle
  float emitCarry_ = 0; // fraction of a particle owed by the rate
  int pendingBurst_ = 0;
  uint32_t rng_ = 0;
  int liveIndex_ = -1;
  static LiveList<ParticleSystem, &ParticleSystem::liveIndex_>& Live();
  static inline bool simulation_ = false;
};

}  // namespace dl
