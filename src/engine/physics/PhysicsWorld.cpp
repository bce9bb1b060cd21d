// The physics world and its step: Bullet's objects, the pair rules and the
// broadphase filter, the sync before every step, and the engine system.
#include "engine/physics/PhysicsInternal.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace dl {

using namespace physics_detail;

// =============================================================================
// [SECTION] Bullet's memory and the running world
// =============================================================================
namespace {

// Bullet takes and gives back small blocks all the time (tree nodes of the
// broadphase as boxes move between its resting and moving trees, contact
// manifolds, pair arrays). Blocks up to 4 KB come from free lists by size class
// and go back to them, so once a race has seen its busiest moment Bullet no
// longer touches the heap; larger blocks go straight to the heap.
class BlockPool {
 public:
  void* Take(size_t size) {
    const int k = ClassOf(size);
    std::lock_guard<std::mutex> lock(mutex_);
    Header* h;
    if (k >= 0 && free_[k]) {
      h = free_[k];
      free_[k] = h->next;
    } else {
      const size_t bytes = k >= 0 ? (kSmallest << k) : size;
      h = static_cast<Header*>(std::malloc(sizeof(Header) + bytes));
      if (!h) return nullptr;
      heapBlocks_.fetch_add(1, std::memory_order_relaxed);
    }
    h->sizeClass = k;
    return h + 1;
  }
  void Give(void* block) {
    if (!block) return;
    Header* h = static_cast<Header*>(block) - 1;
    const int k = h->sizeClass;  // read before `next` takes its place
    if (k < 0) {
      std::free(h);
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    h->next = free_[k];
    free_[k] = h;
  }
  uint64_t heapBlocks() const { return heapBlocks_.load(std::memory_order_relaxed); }

 private:
  // 16 bytes, so a block keeps malloc's alignment (Bullet aligns within it).
  union alignas(16) Header {
    Header* next;   // while free
    int sizeClass;  // while taken: an index of free_, or -1 for a heap block
  };
  static constexpr size_t kSmallest = 32;  // bytes; classes double up to 4 KB
  static constexpr int kClasses = 8;
  static int ClassOf(size_t size) {
    size_t cap = kSmallest;
    for (int k = 0; k < kClasses; ++k, cap <<= 1)
      if (size <= cap) return k;
    return -1;
  }
  std::mutex mutex_;
  Header* free_[kClasses] = {};
  std::atomic<uint64_t> heapBlocks_{0};
};

// Never destroyed: Bullet objects of static lifetime may give blocks back at exit.
BlockPool& Pool() {
  static BlockPool* pool = new BlockPool;
  return *pool;
}
void* PoolAlloc(size_t size) { return Pool().Take(size); }
void PoolFree(void* block) { Pool().Give(block); }

}  // namespace

namespace physics_detail {

Physics* gCurrent = nullptr;

AllocatorHook::AllocatorHook() {
  static const bool installed = [] {
    btAlignedAllocSetCustom(PoolAlloc, PoolFree);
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

void Physics::Reseat() {
  Impl& m = *impl_;
  for (auto& c : m.colliders)
    if (c->inWorld) m.world.removeCollisionObject(c->object.get());
  for (auto& b : m.bodies)
    if (b->inWorld) m.world.removeRigidBody(b->rigid.get());
  // A fresh broadphase: its trees, pair cache and proxy numbers start over.
  m.broadphase.~btDbvtBroadphase();
  new (&m.broadphase) btDbvtBroadphase();
  m.broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&m.filter);
  m.broadphase.m_deferedcollide = true;
  m.world.setBroadphase(&m.broadphase);
  // Back in creation order, colliders and bodies merged by their ids (each
  // list is already in that order).
  auto c = m.colliders.begin();
  auto b = m.bodies.begin();
  while (c != m.colliders.end() || b != m.bodies.end()) {
    const bool body = c == m.colliders.end() || (b != m.bodies.end() && (*b)->id < (*c)->id);
    if (body) {
      if ((*b)->inWorld)
        m.world.addRigidBody((*b)->rigid.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
      ++b;
    } else {
      if ((*c)->inWorld)
        m.world.addCollisionObject((*c)->object.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
      ++c;
    }
  }
  std::sort(m.enabledColliders.begin(), m.enabledColliders.end(),
            [](const ColliderEntry* x, const ColliderEntry* y) { return x->id < y->id; });
  for (size_t i = 0; i < m.enabledColliders.size(); ++i) m.enabledColliders[i]->enabledSlot = static_cast<int>(i);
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
  if (c.object && c.inWorld) {
    world.removeCollisionObject(c.object.get());  // its pairs go with it
    c.inWorld = false;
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
  UpdateFrame();
  const uint64_t changes = Transform::localChanges();
  localsStill = changes == localChangesSeen;
  localChangesSeen = changes;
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
    const Quat r = glm::normalize(frame.transform ? frame.rotation * Gl(w.getRotation()) : Gl(w.getRotation()));
    const Vec3 origin = frame.transform ? Vec3(frame.toWorld * Vec4(Gl(w.getOrigin()), 1)) : Gl(w.getOrigin());
    Transform& t = b.body->transform();
    t.SetPosition(origin - r * b.com);
    t.SetRotation(r);
    b.version = t.version();
    b.frameSeen = frame.epoch;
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

uint64_t Physics::engineAllocationCount() { return Pool().heapBlocks(); }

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
