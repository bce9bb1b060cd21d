// The physics world: every enabled collider and rigid body, stepped at a
// fixed 0.02 s of scaled time (nothing steps while the time scale is 0).
// The runner makes one per World; the World calls Step at the physics point
// of each frame. Game code reaches it through the static Raycast and the
// components (Collider.h, Rigidbody.h); no Bullet type shows through.
//
// Each fixed step: colliders and kinematic bodies take their poses from
// their transforms, the simulation advances, dynamic bodies write their
// poses back, then OnTriggerEnter(other) goes to every live behaviour on both
// objects of each pair that started to overlap (and to the body's object
// when a collider sits below its body). A pair counts when at least one side
// is a trigger and at least one side has a Rigidbody (kinematic counts); it
// enters once and ends when the shapes stop overlapping or one side is
// disabled. Ray casts never hit triggers.
//
// The simulation may run in a moving frame (SetFrame): a transform whose
// subtree moves as one, as the road does under the car. Colliders below it
// keep their place in the frame's space and cost nothing while the frame
// moves; everything else (the car, its rays) is expressed in that space. The
// frame moves and turns but does not scale. Results are the same as in world
// space: poses, velocities, forces, ray hits and gravity are converted both ways.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Math.h"
#include "engine/scene/World.h"

namespace dl {

class Collider;
class GameObject;
class Rigidbody;
enum class ForceMode : int;
class Transform;

struct ColliderEntry;

struct RaycastHit {
  Vec3 point{0, 0, 0};   // world space
  Vec3 normal{0, 0, 0};  // world space, unit length, facing the ray
  float distance = 0;    // from the ray's origin, world units
  Collider* collider = nullptr;
};

class Physics final : public EngineSystem {
 public:
  static constexpr float kFixedTimeStep = 0.02f;  // seconds of scaled time per step
  static constexpr int kMaxStepsPerFrame = 25;    // backlog beyond this is dropped (a 1/3 s frame at 1.3x is 22)

  // Registers itself with `world` and takes in the colliders already enabled.
  // Destroy it before its World.
  explicit Physics(World& world);
  ~Physics() override;
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // The physics of the current world, or nullptr.
  static Physics* current();

  // Casts a ray from `origin` along `direction` (any length but zero) for at
  // most `maxDistance` world units against colliders on the layers of
  // `layerMask` (triggers never count). Fills `hit` with the nearest one.
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                      RaycastHit& hit);
  bool CastRay(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask, RaycastHit& hit);

  Vec3 gravity() const { return gravity_; }  // world units per second squared
  void SetGravity(const Vec3& g);

  // Builds the colliders below `root`, switched on or not, and keeps the
  // switched-off ones out of the simulation, ready, so that switching them on
  // later makes nothing (the track prepares every segment ahead of the race).
  // A mesh collider whose mesh is not built yet, or every mesh collider
  // without `meshes`, is left for a later call (or for when it is switched
  // on): returns how many are left so.
  int Prepare(GameObject& root, bool meshes = true);

  // Takes everything out of the simulation and puts it back into a fresh
  // broadphase in the order it was made, and walks the switched-on colliders
  // in that order from now on. What the simulation does next then depends
  // only on what is in it, not on when each piece joined (meshes built over
  // a window's frames, a tutorial driven first): a race calls it as it
  // starts, so a replay steps exactly as the recorded race did. Contacts and
  // pairs are found again at the next step. Not during a step.
  void Reseat();

  // The transform the simulation runs in, or nullptr for world space. Its
  // owner clears it before the transform goes away.
  void SetFrame(const Transform* frame);
  const Transform* frame() const;

  // Casts several rays along one direction at once (each as Raycast, with one
  // look at what moved for them all): hits[i] and the returned bit i give ray
  // i's result. At most 32 rays.
  static uint32_t Raycasts(const Vec3* origins, const Vec3& direction, int count, float maxDistance,
                           uint32_t layerMask, RaycastHit* hits);
  uint32_t CastRays(const Vec3* origins, const Vec3& direction, int count, float maxDistance, uint32_t layerMask,
                    RaycastHit* hits);

  void Step(float scaledDt) override;
  // Scaled seconds carried to the next fixed step; a replay takes it at a
  // race's start and puts it back, so the race steps at the same moments.
  float carriedTime() const { return accumulator_; }
  void SetCarriedTime(float seconds) { accumulator_ = seconds < 0 ? 0 : seconds; }

  // Heap blocks the simulation library has taken since start; blocks it
  // gives back are kept for it and reused, which takes none (benchmarks read
  // it to check that a frame allocates nothing).
  static uint64_t engineAllocationCount();

 private:
  friend class Collider;
  friend class Rigidbody;
  struct Impl;

  ColliderEntry& EntryOf(Collider& c);  // made on first need
  void ColliderEnabled(Collider& c);
  void ColliderDisabled(Collider& c);
  void ColliderDestroyed(Collider& c);
  void BodyEnabled(Rigidbody& b);
  void BodyDisabled(Rigidbody& b);
  void BodyDestroyed(Rigidbody& b);
  // Forces and velocities first bring the body up to date with its
  // component (mode, mass, pose), so they act on what the game last set.
  void BodyAddForce(Rigidbody& b, const Vec3& f, ForceMode mode, bool torque);
  Vec3 BodyVelocity(Rigidbody& b, bool angular);
  void BodySetVelocity(Rigidbody& b, const Vec3& v, bool angular);
  void FixedStep();

  World* world_;
  Physics* previous_;
  Vec3 gravity_{0, -9.81f, 0};
  float accumulator_ = 0;  // scaled seconds not yet stepped
  std::unique_ptr<Impl> impl_;
};

}  // namespace dl
