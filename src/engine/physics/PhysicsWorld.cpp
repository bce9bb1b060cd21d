// The physics world and its step: Bullet's objects, the pair rules and the
// broadphase filter, the sync before every step, and the engine system.
#include "engine/physics/PhysicsInternal.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace dl {

using namespace physics_detail;

// =============================================================================
// [SECTION] The allocation counter and the running world
// =============================================================================
namespace {

std::atomic<uint64_t> gEngineAllocations{0};
void* CountingAlloc(size_t size) {
  gEngineAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void CountingFree(void* block) { std::free(block); }

}  // namespace

namespace physics_detail {

Physics* gCurrent = nullptr;

AllocatorHook::AllocatorHook() {
  static const bool installed = [] {
    btAlignedAllocSetCustom(CountingAlloc, CountingFree);
    return true;
  }();
  (void)installed;
}

}  // namespace physics_detail

// =============================================================================
// [SECTION] Pair rules and the broadphase filter
// =============================================================================
namespace physics_detail {

ColliderEntry* Resolve(const PhysicsNode* n, int part) {
  if (!n) return nullptr;
  if (!n->isBody) return const_cast<ColliderEntry*>(static_cast<const ColliderEntry*>(n));
  const auto* b = static_cast<const BodyEntry*>(n);
  if (b->parts.empty()) return nullptr;
  if (part < 0 || part >= static_cast<int>(b->parts.size())) part = 0;
  return b->parts[static_cast<size_t>(part)];
}

Side SideOf(const PhysicsNode& n) {
  if (n.isBody) {
    const auto& b = static_cast<const BodyEntry&>(n);
    return {b.enabled && b.inWorld, false, &b, !b.kinematic};
  }
  const auto& c = static_cast<const ColliderEntry&>(n);
  return {c.enabled && !c.parked && !c.partOf, c.trigger, c.attached, false};
}

bool TriggerPair(const Side& a, const Side& b) {
  if (a.body && a.body == b.body) return false;
  return (a.trigger || b.trigger) && (a.body || b.body);
}

bool Admit(const Side& a, const Side& b) {
  if (!a.live || !b.live) return false;
  if (a.body && a.body == b.body) return false;
  if (TriggerPair(a, b)) return true;
  return !a.trigger && !b.trigger && (a.dynamic || b.dynamic);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const PhysicsNode* a = NodeOf(p0);
  const PhysicsNode* b = NodeOf(p1);
  return a && b && Admit(SideOf(*a), SideOf(*b));
}

PairKey MakeKey(ColliderEntry* x, ColliderEntry* y) {
  if (y->id < x->id) std::swap(x, y);
  return {(static_cast<uint64_t>(x->id) << 32) | y->id, x, y};
}

}  // namespace physics_detail

// =============================================================================
// [SECTION] The world (Impl): set-up, broadphase housekeeping, the sync
// =============================================================================

Physics::Impl::Impl() {
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  broadphase.m_deferedcollide = true;  // the whole road moves each frame: one pair search per step
  world.setForceUpdateAllAabbs(false);  // the step refreshes only bodies' boxes
  colliders.reserve(1024);
  enabledColliders.reserve(1024);
  bodies.reserve(16);
  previous.reserve(512);
  current.reserve(512);
  entered.reserve(256);
  deadShapes.reserve(64);
  deadColliders.reserve(64);
}

Physics::Impl::~Impl() {
  for (auto& c : colliders)
    if (c->inWorld) world.removeCollisionObject(c->object.get());
  for (auto& b : bodies)
    if (b->inWorld) world.removeRigidBody(b->rigid.get());
  colliders.clear();
  bodies.clear();
  deadColliders.clear();
  deadShapes.clear();
}

void Physics::Impl::Retire(std::unique_ptr<btCollisionShape> s) {
  if (s) deadShapes.push_back(std::move(s));
}

void Physics::Impl::ParkBox(btCollisionObject* o) {
  btBroadphaseProxy* proxy = o->getBroadphaseHandle();
  if (!proxy) return;
  broadphase.getOverlappingPairCache()->removeOverlappingPairsContainingProxy(proxy, &dispatcher);
  // Each parked box has a place of its own: a heap of overlapping parked
  // boxes would cost the broadphase a pair test for every two of them.
  const btVector3 far(kParkCoord + kParkSpacing * static_cast<float>(proxy->m_uniqueId % 100000), kParkCoord,
                      kParkCoord);
  broadphase.setAabb(proxy, far, far + btVector3(1, 1, 1), &dispatcher);
}

void Physics::Impl::Repair(btCollisionObject* o) {
  ParkBox(o);
  world.updateSingleAabb(o);
}

void Physics::Impl::Park(ColliderEntry& c) {
  if (c.object && c.inWorld && !c.parked) {
    c.parked = true;
    ParkBox(c.object.get());
  }
  c.parked = true;
}

void Physics::Impl::Purge(const ColliderEntry* e) {
  std::erase_if(previous, [e](const PairKey& k) { return k.a == e || k.b == e; });
  for (PairKey& k : entered)
    if (k.a == e || k.b == e) k.a = k.b = nullptr;
}

void Physics::Impl::PurgeBody(const BodyEntry* b) {
  std::erase_if(previous, [b](const PairKey& k) { return k.a->attached == b || k.b->attached == b; });
  for (PairKey& k : entered)
    if (k.a && (k.a->attached == b || k.b->attached == b)) k.a = k.b = nullptr;
}

void Physics::Impl::Sync() {
  if (bodiesChanged) {
    bodiesChanged = false;
    for (auto& c : colliders) c->needsPlacement = true;
  }
  for (ColliderEntry* c : enabledColliders) {
    if (c->needsPlacement) Place(*c);
    SyncCollider(*c);
  }
  for (auto& b : bodies)
    if (b->enabled) SyncBody(*b);
  deadColliders.clear();
  deadShapes.clear();
}

void Physics::Impl::WriteBack() {
  for (auto& up : bodies) {
    BodyEntry& b = *up;
    if (!b.enabled || !b.inWorld || b.kinematic) continue;
    ClampSpin(b);
    const btTransform& w = b.rigid->getWorldTransform();
    const Quat r = glm::normalize(Gl(w.getRotation()));
    Transform& t = b.body->transform();
    t.SetPosition(Gl(w.getOrigin()) - r * b.com);
    t.SetRotation(r);
    b.version = t.version();
  }
}

// =============================================================================
// [SECTION] Physics: the engine system and its step
// =============================================================================

Physics::Physics(World& world) : world_(&world), previous_(gCurrent), impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  impl_->world.setGravity(Bt(gravity_));
  gCurrent = this;
  world.AddSystem(this);
  // Take in what is already live.
  std::vector<Rigidbody*> bodies;
  std::vector<Collider*> colliders;
  for (const auto& scene : world.scenes())
    for (GameObject* root : scene->roots()) {
      root->GetComponentsInChildren(bodies);
      for (Rigidbody* b : bodies)
        if (b->isActiveAndEnabled()) BodyEnabled(*b);
      root->GetComponentsInChildren(colliders);
      for (Collider* c : colliders)
        if (c->isActiveAndEnabled()) ColliderEnabled(*c);
    }
}

Physics::~Physics() {
  if (World::Exists() && &World::Get() == world_) world_->RemoveSystem(this);
  for (auto& c : impl_->colliders) {
    c->collider->physics_ = nullptr;
    c->collider->entry_ = nullptr;
  }
  for (auto& b : impl_->bodies) {
    b->body->physics_ = nullptr;
    b->body->entry_ = nullptr;
  }
  impl_.reset();
  if (gCurrent == this) gCurrent = previous_;
}

Physics* Physics::current() { return gCurrent; }

uint64_t Physics::engineAllocationCount() { return gEngineAllocations.load(std::memory_order_relaxed); }

void Physics::SetGravity(const Vec3& g) {
  gravity_ = g;
  impl_->world.setGravity(Bt(g));  // bodies pick it up at the next sync
}

void Physics::Step(float scaledDt) {
  if (!(scaledDt > 0)) return;
  accumulator_ += scaledDt;
  int steps = 0;
  while (accumulator_ >= kFixedTimeStep - 1e-6f) {
    if (steps == kMaxStepsPerFrame) {
      accumulator_ = 0;
      break;
    }
    accumulator_ -= kFixedTimeStep;
    FixedStep();
    ++steps;
  }
  if (accumulator_ < 0) accumulator_ = 0;
}

void Physics::FixedStep() {
  Impl& w = *impl_;
  w.Sync();
  w.world.stepSimulation(kFixedTimeStep, 0, kFixedTimeStep);
  w.WriteBack();
  w.CollectTriggerPairs();
  w.DeliverEntered();
}

}  // namespace dl
