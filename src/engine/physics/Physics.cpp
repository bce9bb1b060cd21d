// The physics world over Bullet. Sections:
//   [SECTION] Conversions and the allocation counter
//   [SECTION] Entries: what the world keeps per collider and per body
//   [SECTION] Pair rules and the broadphase filter
//   [SECTION] The world (Impl): shapes, placement, pose sync, compounds
//   [SECTION] Trigger contacts
//   [SECTION] Ray casts
//   [SECTION] Physics: the engine system and the component hooks
//
// How the pieces map onto Bullet:
// - A Rigidbody is one btRigidBody whose shape is made of the enabled box
//   and sphere colliders (not triggers) on the body's own object: the one
//   shape itself, or a compound of several, with the centre of mass at their
//   volume-weighted centre.
// - Every other enabled collider (triggers, meshes, colliders without a body
//   on their object) is a static btCollisionObject that follows its
//   transform; triggers take no contact response.
// - Disabling a collider does not remove it from Bullet (that would allocate
//   when coins are shown again): its pairs are removed and its box is parked
//   far away until it is enabled again. The broadphase filter refuses every
//   pair of a parked object.
#include "engine/physics/Physics.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace dl {

// =============================================================================
// [SECTION] Conversions and the allocation counter
// =============================================================================
namespace {

std::atomic<uint64_t> gEngineAllocations{0};
void* CountingAlloc(size_t size) {
  gEngineAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void CountingFree(void* block) { std::free(block); }

Physics* gCurrent = nullptr;

btVector3 Bt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 Gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion Bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
Quat Gl(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

constexpr float kParkCoord = 1.0e6f;     // where disabled objects' boxes wait, world units
constexpr float kParkSpacing = 4.0f;     // between parked boxes, world units: parked boxes never overlap
constexpr float kMinExtent = 1.0e-3f;    // smallest half extent or radius, world units
constexpr float kBoxMargin = 0.04f;      // Bullet's collision margin inside a box, world units
constexpr float kMinMass = 1.0e-4f;      // kilograms
constexpr float kTouchDistance = 0.0f;   // a contact this close (or deeper) overlaps, world units
constexpr float kMaxRayDistance = 1.0e6f;  // an unbounded ray is cut here, world units
constexpr float kScaleEpsilon = 1.0e-6f;

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vec3 SafeScale(Vec3 s) {  // s without signs
  for (int i = 0; i < 3; ++i)
    if (s[i] < kMinExtent) s[i] = kMinExtent;
  return s;
}

}  // namespace

// =============================================================================
// [SECTION] Entries: what the world keeps per collider and per body
// =============================================================================

// What a Bullet object's user pointer points at.
struct PhysicsNode {
  bool isBody = false;
  bool enabled = false;
  uint32_t id = 0;  // creation order: sorts pairs so contacts arrive in a stable order
};

struct ColliderEntry : PhysicsNode {
  Collider* collider = nullptr;
  const Transform* transform = nullptr;
  int enabledSlot = -1;           // index in the world's list of enabled colliders
  BodyEntry* attached = nullptr;  // the body that counts for its pairs (nearest enabled one up)
  BodyEntry* partOf = nullptr;    // the body whose compound holds its shape (own object unused)
  bool needsPlacement = true;
  bool parked = true;   // own object: pairs removed, box parked, refused by the filter
  bool pairsStale = false;
  bool trigger = false;

  // The shape as last built.
  bool built = false;
  ColliderShape kind = ColliderShape::Box;
  Vec3 center{0}, size{0};
  float radius = 0;
  Vec3 scale{1};      // lossy scale the shape was built for
  Vec3 axisScale{1};  // lengths of the world matrix's axes then: a cheap change test
  const Mesh* meshPtr = nullptr;
  unsigned meshVersion = 0, meshRevision = ~0u;
  Vec3 scaledCenter{0};  // centre offset in the object's frame, world units
  float volume = 0;      // cubic world units, weights the centre of mass
  std::unique_ptr<btCollisionShape> shape;  // null: nothing usable (a mesh collider without mesh)
  std::shared_ptr<const Mesh> mesh;
  std::unique_ptr<btTriangleIndexVertexArray> meshData;
  std::unique_ptr<btBvhTriangleMeshShape> meshShape;

  std::unique_ptr<btCollisionObject> object;  // own object, made on first need
  bool inWorld = false;
  unsigned version = 0;
  bool poseKnown = false;
};

struct BodyEntry : PhysicsNode {
  Rigidbody* body = nullptr;
  btEmptyShape empty;                         // the shape while no collider gives one
  std::unique_ptr<btCompoundShape> compound;  // only with two or more parts
  std::unique_ptr<btRigidBody> rigid;
  std::vector<ColliderEntry*> parts;          // the colliders giving its shape, in child order
  bool inWorld = false;
  bool compoundDirty = true;
  Vec3 com{0};  // from the object's pivot to the centre of mass, object frame, world units

  bool configured = false;  // the values below are applied
  bool massDirty = true;    // the shape changed: mass properties again
  bool kinematic = false, useGravity = true;
  float mass = 1, drag = 0, angularDrag = 0;
  Vec3 gravity{0};
  unsigned version = 0;
  bool poseKnown = false;
};

namespace {

const PhysicsNode* NodeOf(const btCollisionObject* o) {
  return o ? static_cast<const PhysicsNode*>(o->getUserPointer()) : nullptr;
}
const PhysicsNode* NodeOf(const btBroadphaseProxy* p) {
  return p ? NodeOf(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
}

// The collider behind a node; `part` picks a compound child of a body.
ColliderEntry* Resolve(const PhysicsNode* n, int part) {
  if (!n) return nullptr;
  if (!n->isBody) return const_cast<ColliderEntry*>(static_cast<const ColliderEntry*>(n));
  const auto* b = static_cast<const BodyEntry*>(n);
  if (b->parts.empty()) return nullptr;
  if (part < 0 || part >= static_cast<int>(b->parts.size())) part = 0;
  return b->parts[static_cast<size_t>(part)];
}

// =============================================================================
// [SECTION] Pair rules and the broadphase filter
// =============================================================================

struct Side {
  bool live;
  bool trigger;
  const BodyEntry* body;
  bool dynamic;
};

Side SideOf(const PhysicsNode& n) {
  if (n.isBody) {
    const auto& b = static_cast<const BodyEntry&>(n);
    return {b.enabled && b.inWorld, false, &b, !b.kinematic};
  }
  const auto& c = static_cast<const ColliderEntry&>(n);
  return {c.enabled && !c.parked && !c.partOf, c.trigger, c.attached, false};
}

// A trigger pair: one side a trigger, one side with a body, not one body.
bool TriggerPair(const Side& a, const Side& b) {
  if (a.body && a.body == b.body) return false;
  return (a.trigger || b.trigger) && (a.body || b.body);
}

// Which pairs Bullet should look at: trigger pairs, and solid pairs where a
// dynamic body can be pushed.
bool Admit(const Side& a, const Side& b) {
  if (!a.live || !b.live) return false;
  if (a.body && a.body == b.body) return false;
  if (TriggerPair(a, b)) return true;
  return !a.trigger && !b.trigger && (a.dynamic || b.dynamic);
}

struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const PhysicsNode* a = NodeOf(p0);
    const PhysicsNode* b = NodeOf(p1);
    return a && b && Admit(SideOf(*a), SideOf(*b));
  }
};

struct PairKey {
  uint64_t order;  // lower id in the high half
  ColliderEntry* a;
  ColliderEntry* b;
  friend bool operator<(const PairKey& x, const PairKey& y) { return x.order < y.order; }
  friend bool operator==(const PairKey& x, const PairKey& y) { return x.order == y.order; }
};

PairKey MakeKey(ColliderEntry* x, ColliderEntry* y) {
  if (y->id < x->id) std::swap(x, y);
  return {(static_cast<uint64_t>(x->id) << 32) | y->id, x, y};
}

// The broadphase filter has already chosen every pair, so the narrow phase
// runs for all of them, including those of resting (sleeping) static objects.
struct Dispatcher final : btCollisionDispatcher {
  using btCollisionDispatcher::btCollisionDispatcher;
  bool needsCollision(const btCollisionObject*, const btCollisionObject*) override { return true; }
};

// Installs the counting allocator before Bullet allocates anything for us.
struct AllocatorHook {
  AllocatorHook() {
    static const bool installed = [] {
      btAlignedAllocSetCustom(CountingAlloc, CountingFree);
      return true;
    }();
    (void)installed;
  }
};

}  // namespace

// =============================================================================
// [SECTION] The world (Impl): shapes, placement, pose sync, compounds
// =============================================================================

struct Physics::Impl {
  AllocatorHook hook;
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  Physics* owner = nullptr;

  std::vector<std::unique_ptr<ColliderEntry>> colliders;
  std::vector<ColliderEntry*> enabledColliders;  // what a sync walks
  std::vector<std::unique_ptr<BodyEntry>> bodies;
  bool bodiesChanged = false;
  uint32_t nextId = 1;

  std::vector<PairKey> previous, current, entered;  // trigger pairs: last step, this step, new
  // Shapes and entries that Bullet may still point at until the next sync ends.
  std::vector<std::unique_ptr<btCollisionShape>> deadShapes;
  std::vector<std::unique_ptr<ColliderEntry>> deadColliders;

  Impl() {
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

  ~Impl() {
    for (auto& c : colliders)
      if (c->inWorld) world.removeCollisionObject(c->object.get());
    for (auto& b : bodies)
      if (b->inWorld) world.removeRigidBody(b->rigid.get());
    colliders.clear();
    bodies.clear();
    deadColliders.clear();
    deadShapes.clear();
  }

  void Retire(std::unique_ptr<btCollisionShape> s) {
    if (s) deadShapes.push_back(std::move(s));
  }

  // ---- broadphase housekeeping ----

  void ParkBox(btCollisionObject* o) {
    btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    if (!proxy) return;
    broadphase.getOverlappingPairCache()->removeOverlappingPairsContainingProxy(proxy, &dispatcher);
    // Each parked box has a place of its own: a heap of overlapping parked
    // boxes would cost the broadphase a pair test for every two of them.
    const btVector3 far(kParkCoord + kParkSpacing * static_cast<float>(proxy->m_uniqueId % 100000), kParkCoord,
                        kParkCoord);
    broadphase.setAabb(proxy, far, far + btVector3(1, 1, 1), &dispatcher);
  }

  // Drops an object's pairs and finds them again under the current rules.
  void Repair(btCollisionObject* o) {
    ParkBox(o);
    world.updateSingleAabb(o);
  }

  void Park(ColliderEntry& c) {
    if (c.object && c.inWorld && !c.parked) {
      c.parked = true;
      ParkBox(c.object.get());
    }
    c.parked = true;
  }

  void Purge(const ColliderEntry* e) {
    std::erase_if(previous, [e](const PairKey& k) { return k.a == e || k.b == e; });
    for (PairKey& k : entered)
      if (k.a == e || k.b == e) k.a = k.b = nullptr;
  }

  void PurgeBody(const BodyEntry* b) {
    std::erase_if(previous, [b](const PairKey& k) { return k.a->attached == b || k.b->attached == b; });
    for (PairKey& k : entered)
      if (k.a && (k.a->attached == b || k.b->attached == b)) k.a = k.b = nullptr;
  }

  // ---- shapes ----

  bool BuildMesh(ColliderEntry& c, const std::shared_ptr<const Mesh>& m) {
    Retire(std::move(c.meshShape));
    c.meshData.reset();
    c.mesh = m;
    c.meshPtr = m.get();
    c.meshVersion = m ? m->version : 0;
    const std::string& name = c.collider->gameObject().name();
    if (!m) return false;
    const size_t verts = m->positions.size();
    if (m->indices.empty() || m->indices.size() % 3 != 0 || verts == 0) {
      Log::Warn("MeshCollider on \"%s\": the mesh has no whole triangles; it collides with nothing", name.c_str());
      return false;
    }
    for (uint32_t i : m->indices)
      if (i >= verts) {
        Log::Warn("MeshCollider on \"%s\": index %u is past the %zu vertices; it collides with nothing", name.c_str(),
                  i, verts);
        return false;
      }
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(m->indices.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m->indices.data());
    part.m_triangleIndexStride = 3 * sizeof(uint32_t);
    part.m_numVertices = static_cast<int>(verts);
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(m->positions.data());
    part.m_vertexStride = sizeof(Vec3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    c.meshData = std::make_unique<btTriangleIndexVertexArray>();
    c.meshData->addIndexedMesh(part, PHY_INTEGER);
    c.meshShape = std::make_unique<btBvhTriangleMeshShape>(c.meshData.get(), true, true);
    return true;
  }

  // Rebuilds the collider's shape for the given lossy scale.
  void BuildShape(ColliderEntry& c, const Vec3& scale) {
    Collider& col = *c.collider;
    Retire(std::move(c.shape));
    c.built = true;
    c.kind = col.shape();
    c.scale = scale;
    const Vec3 absScale = glm::abs(scale);
    switch (c.kind) {
      case ColliderShape::Box: {
        const auto& box = static_cast<const BoxCollider&>(col);
        c.center = box.center;
        c.size = box.size;
        const Vec3 half = glm::max(glm::abs(box.size * absScale) * 0.5f, Vec3(kMinExtent));
        auto shape = std::make_unique<btBoxShape>(Bt(half));
        shape->setMargin(std::min(kBoxMargin, 0.5f * std::min(half.x, std::min(half.y, half.z))));
        c.shape = std::move(shape);
        c.scaledCenter = box.center * scale;
        c.volume = 8.0f * half.x * half.y * half.z;
        break;
      }
      case ColliderShape::Sphere: {
        const auto& sphere = static_cast<const SphereCollider&>(col);
        c.center = sphere.center;
        c.radius = sphere.radius;
        const float r =
            std::max(std::abs(sphere.radius) * std::max(absScale.x, std::max(absScale.y, absScale.z)), kMinExtent);
        c.shape = std::make_unique<btSphereShape>(r);
        c.scaledCenter = sphere.center * scale;
        c.volume = 4.18879f * r * r * r;
        break;
      }
      case ColliderShape::Mesh: {
        const auto& mc = static_cast<const MeshCollider&>(col);
        c.meshRevision = mc.meshRevision();
        std::shared_ptr<const Mesh> m = mc.mesh();
        const bool same = m && m.get() == c.meshPtr && m->version == c.meshVersion && c.meshShape;
        if (!same && !BuildMesh(c, m)) {
          c.scaledCenter = Vec3(0);
          c.volume = 0;
          break;
        }
        c.shape = std::make_unique<btScaledBvhTriangleMeshShape>(c.meshShape.get(), Bt(SafeScale(absScale)));  // a mirror is in the pose
        c.scaledCenter = Vec3(0);
        c.volume = 0;
        break;
      }
    }
  }

  // Whether the component's shape values differ from those built.
  bool ShapeChanged(const ColliderEntry& c) const {
    const Collider& col = *c.collider;
    if (!c.built) return true;
    switch (c.kind) {
      case ColliderShape::Box: {
        const auto& box = static_cast<const BoxCollider&>(col);
        return box.center != c.center || box.size != c.size;
      }
      case ColliderShape::Sphere: {
        const auto& s = static_cast<const SphereCollider&>(col);
        return s.center != c.center || s.radius != c.radius;
      }
      case ColliderShape::Mesh: {
        const auto& mc = static_cast<const MeshCollider&>(col);
        if (mc.meshRevision() != c.meshRevision) return true;
        if (!c.shape) {  // none yet: a provider's mesh may arrive late, a bad one may be mended
          const std::shared_ptr<const Mesh> m = mc.mesh();
          return m && (m.get() != c.meshPtr || m->version != c.meshVersion);
        }
        return c.mesh && c.mesh->version != c.meshVersion;
      }
    }
    return false;
  }

  static bool ScaleChanged(const Vec3& a, const Vec3& b) {
    return std::abs(a.x - b.x) > kScaleEpsilon || std::abs(a.y - b.y) > kScaleEpsilon ||
           std::abs(a.z - b.z) > kScaleEpsilon;
  }

  // ---- placement: own object or part of a body ----

  BodyEntry* FindBody(const GameObject& g) const {
    for (const GameObject* o = &g; o; o = o->parent())
      if (Rigidbody* rb = o->GetComponent<Rigidbody>())
        return (rb->physics_ == owner && rb->entry_ && rb->entry_->enabled) ? rb->entry_ : nullptr;
    return nullptr;
  }

  void Place(ColliderEntry& c) {
    Collider& col = *c.collider;
    BodyEntry* att = FindBody(col.gameObject());
    const bool wantsPart = att && &att->body->gameObject() == &col.gameObject() && !col.isTrigger &&
                           col.shape() != ColliderShape::Mesh;
    BodyEntry* part = wantsPart ? att : nullptr;
    if (part != c.partOf) {
      if (c.partOf) c.partOf->compoundDirty = true;
      if (part) {
        part->compoundDirty = true;
        Park(c);
      }
      c.partOf = part;
    }
    if (att != c.attached) {
      c.attached = att;
      c.pairsStale = true;
    }
    c.needsPlacement = false;
  }

  // Lengths of a world matrix's axes: the scale without its signs.
  static Vec3 AxisScale(const Mat4& m) {
    return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
  }

  // The collider's pose from its world matrix (scale divided out).
  static btTransform ColliderPose(const ColliderEntry& c, const Mat4& m, const Vec3& axisScale) {
    Vec3 ax[3];
    for (int i = 0; i < 3; ++i) {
      const float len = axisScale[i];
      ax[i] = len > 0 ? Vec3(m[i]) / len : Vec3(i == 0, i == 1, i == 2);
    }
    const Vec3 origin = c.kind == ColliderShape::Mesh ? Vec3(m[3]) : Vec3(m * Vec4(c.center, 1));
    return btTransform(btMatrix3x3(ax[0].x, ax[1].x, ax[2].x, ax[0].y, ax[1].y, ax[2].y, ax[0].z, ax[1].z, ax[2].z),
                       Bt(origin));
  }

  void SyncCollider(ColliderEntry& c) {
    Collider& col = *c.collider;
    if (col.isTrigger != c.trigger) {
      c.trigger = col.isTrigger;
      c.pairsStale = true;
      Place(c);
      if (c.object) {
        int flags = c.object->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        c.object->setCollisionFlags(flags);
      }
    }
    const Transform& t = *c.transform;
    const unsigned v = t.version();
    bool moved = !c.poseKnown || v != c.version;
    const Mat4& m = t.localToWorld();
    Vec3 axisScale = c.axisScale;
    bool rebuild = ShapeChanged(c);
    if (moved) {
      axisScale = AxisScale(m);
      if (ScaleChanged(axisScale, c.axisScale)) rebuild = true;
    }
    if (rebuild) {
      BuildShape(c, t.lossyScale());
      c.axisScale = axisScale;
    }
    c.version = v;
    c.poseKnown = true;

    if (c.partOf) {
      if (rebuild) c.partOf->compoundDirty = true;
      return;
    }
    if (!c.shape) {
      Park(c);
      return;
    }
    if (!c.object) {
      c.object = std::make_unique<btCollisionObject>();
      c.object->setUserPointer(static_cast<PhysicsNode*>(&c));
      c.object->setCollisionShape(c.shape.get());
      int flags = btCollisionObject::CF_STATIC_OBJECT;
      if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      c.object->setCollisionFlags(flags);
      // Static objects rest: the step leaves their boxes alone and we move
      // them when their transforms change.
      c.object->forceActivationState(ISLAND_SLEEPING);
      c.object->setWorldTransform(ColliderPose(c, m, axisScale));
      c.parked = false;  // its pairs are found at the next step
      c.pairsStale = false;
      world.addCollisionObject(c.object.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
      c.inWorld = true;
      return;
    }
    if (rebuild) {
      c.object->setCollisionShape(c.shape.get());
      c.pairsStale = true;
      moved = true;
    }
    if (c.parked) {
      c.parked = false;
      c.pairsStale = true;
      moved = true;
    }
    if (moved) c.object->setWorldTransform(ColliderPose(c, m, axisScale));
    if (c.pairsStale) {
      c.pairsStale = false;
      Repair(c.object.get());
    } else {
      // Every step, moved or not: a box the broadphase sees unchanged for two
      // steps goes to its resting tree, and taking it out again when the road
      // moves on would allocate tree nodes. Unchanged boxes cost a containment test.
      world.updateSingleAabb(c.object.get());
    }
  }

  // ---- bodies ----

  void RebuildCompound(BodyEntry& b) {
    if (b.inWorld) {
      world.removeRigidBody(b.rigid.get());
      b.inWorld = false;
    }
    b.parts.clear();
    for (auto& c : colliders)
      if (c->enabled && c->partOf == &b && c->shape) b.parts.push_back(c.get());
    std::sort(b.parts.begin(), b.parts.end(), [](auto* x, auto* y) { return x->id < y->id; });

    Vec3 com(0);
    float total = 0;
    for (ColliderEntry* p : b.parts) {
      com += p->scaledCenter * p->volume;
      total += p->volume;
    }
    if (total > 0) {
      com /= total;
    } else if (!b.parts.empty()) {
      com = Vec3(0);
      for (ColliderEntry* p : b.parts) com += p->scaledCenter;
      com /= static_cast<float>(b.parts.size());
    }
    b.com = com;

    std::unique_ptr<btCompoundShape> old = std::move(b.compound);
    if (b.parts.empty()) {
      b.rigid->setCollisionShape(&b.empty);
    } else if (b.parts.size() == 1) {
      // One collider (the car's box): its shape, centred on the centre of
      // mass, serves as it is. A compound would allocate for every new pair.
      b.rigid->setCollisionShape(b.parts[0]->shape.get());
    } else {
      b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.parts.size()));
      for (ColliderEntry* p : b.parts) {
        btTransform local;
        local.setIdentity();
        local.setOrigin(Bt(p->scaledCenter - com));
        b.compound->addChildShape(local, p->shape.get());
      }
      b.rigid->setCollisionShape(b.compound.get());
    }
    Retire(std::move(old));
    b.compoundDirty = false;
    b.massDirty = true;
    const btTransform pose = BodyPose(b);
    b.rigid->setWorldTransform(pose);
    b.rigid->setInterpolationWorldTransform(pose);
    b.version = b.body->transform().version();
    b.poseKnown = true;
    b.inWorld = true;  // before adding: the filter takes its pairs at once
    world.addRigidBody(b.rigid.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  }

  btTransform BodyPose(const BodyEntry& b) const {
    const Transform& t = b.body->transform();
    const Quat r = t.rotation();
    btTransform bt;
    bt.setRotation(Bt(r));
    bt.setOrigin(Bt(t.position() + r * b.com));
    return bt;
  }

  void Configure(BodyEntry& b, bool modeChanged) {
    const bool first = !b.configured;
    b.massDirty = false;
    Rigidbody& rb = *b.body;
    btRigidBody& body = *b.rigid;
    if (!(rb.mass >= kMinMass)) {
      Log::Warn("Rigidbody on \"%s\": mass %g is not positive; using %g kg", rb.gameObject().name().c_str(),
                static_cast<double>(rb.mass), static_cast<double>(kMinMass));
      rb.mass = kMinMass;
    }
    b.kinematic = rb.isKinematic;
    b.useGravity = rb.useGravity;
    b.mass = rb.mass;
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    b.gravity = owner->gravity();
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    const int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                                   btCollisionObject::CF_KINEMATIC_OBJECT);
    if (b.kinematic) {
      body.setMassProps(0, btVector3(0, 0, 0));
      // Mass 0 marks the body static; it stays a moving (kinematic) one.
      body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
    } else {
      btVector3 inertia(0, 0, 0);
      if (b.compound) {
        b.compound->calculateLocalInertia(b.mass, inertia);
      } else if (!b.parts.empty()) {
        b.parts[0]->shape->calculateLocalInertia(b.mass, inertia);
      } else {
        inertia.setValue(0.1f * b.mass, 0.1f * b.mass, 0.1f * b.mass);  // a ball half a unit across
      }
      body.setCollisionFlags(flags);
      body.setMassProps(b.mass, inertia);
      body.updateInertiaTensor();
      body.setGravity(b.useGravity ? Bt(b.gravity) : btVector3(0, 0, 0));
      body.setDamping(std::clamp(b.drag, 0.0f, 1.0f), std::clamp(b.angularDrag, 0.0f, 1.0f));
      if (modeChanged) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.clearForces();
      }
    }
    body.forceActivationState(DISABLE_DEACTIVATION);
    if (modeChanged && !first) Repair(&body);  // solid pairs depend on being dynamic
    b.configured = true;
  }

  void SyncBody(BodyEntry& b) {
    if (b.compoundDirty) RebuildCompound(b);
    Rigidbody& rb = *b.body;
    const bool modeChanged = !b.configured || rb.isKinematic != b.kinematic;
    const Transform& t = rb.transform();
    const unsigned v = t.version();
    if (modeChanged || !b.poseKnown || v != b.version) {
      const btTransform pose = BodyPose(b);
      b.rigid->setWorldTransform(pose);
      // A kinematic body moved by the game keeps its previous pose, so Bullet
      // sees its velocity; a teleport or a mode switch starts from rest.
      if (modeChanged || !b.poseKnown || !rb.isKinematic) b.rigid->setInterpolationWorldTransform(pose);
      b.version = v;
      b.poseKnown = true;
      world.updateSingleAabb(b.rigid.get());
    }
    if (modeChanged || b.massDirty || rb.useGravity != b.useGravity || rb.mass != b.mass || rb.drag != b.drag ||
        rb.angularDrag != b.angularDrag || owner->gravity() != b.gravity)
      Configure(b, modeChanged);
  }

  void ClampSpin(BodyEntry& b) {
    const float maxW = b.body->maxAngularVelocity;
    const btVector3 w = b.rigid->getAngularVelocity();
    if (maxW >= 0 && w.length2() > maxW * maxW) b.rigid->setAngularVelocity(w * (maxW / w.length()));
  }

  // ---- the sync before every step and ray cast ----

  void Sync() {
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

  void WriteBack() {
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

  // ===========================================================================
  // [SECTION] Trigger contacts
  // ===========================================================================

  void CollectTriggerPairs() {
    current.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const int points = m->getNumContacts();
      if (points == 0) continue;
      const PhysicsNode* n0 = NodeOf(m->getBody0());
      const PhysicsNode* n1 = NodeOf(m->getBody1());
      if (!n0 || !n1) continue;
      for (int j = 0; j < points; ++j) {
        const btManifoldPoint& pt = m->getContactPoint(j);
        if (pt.getDistance() > kTouchDistance) continue;
        ColliderEntry* a = Resolve(n0, pt.m_index0);
        ColliderEntry* b = Resolve(n1, pt.m_index1);
        if (!a || !b || a == b || !a->enabled || !b->enabled) continue;
        const Side sa{true, a->trigger, a->attached, false};
        const Side sb{true, b->trigger, b->attached, false};
        if (!TriggerPair(sa, sb)) continue;
        current.push_back(MakeKey(a, b));
        if (!n0->isBody && !n1->isBody) break;  // one point names the pair
      }
    }
    std::sort(current.begin(), current.end());
    current.erase(std::unique(current.begin(), current.end()), current.end());
    entered.clear();
    std::set_difference(current.begin(), current.end(), previous.begin(), previous.end(), std::back_inserter(entered));
    previous.swap(current);
  }

  static void SendTo(GameObject& g, Collider& other) {
    const auto& comps = g.components();
    for (size_t k = 0; k < comps.size(); ++k)
      if (auto* b = dynamic_cast<Behaviour*>(comps[k].get()); b && b->isActiveAndEnabled()) b->OnTriggerEnter(other);
  }

  static void Notify(ColliderEntry& self, ColliderEntry& other) {
    GameObject& g = self.collider->gameObject();
    SendTo(g, *other.collider);
    if (self.attached && &self.attached->body->gameObject() != &g) SendTo(self.attached->body->gameObject(), *other.collider);
  }

  // Behaviours may switch colliders off while hearing about a contact; a
  // pair that loses a side on the way is skipped.
  void DeliverEntered() {
    for (size_t i = 0; i < entered.size(); ++i) {
      if (!entered[i].a || !entered[i].a->enabled || !entered[i].b->enabled) continue;
      Notify(*entered[i].a, *entered[i].b);
      if (!entered[i].a || !entered[i].a->enabled || !entered[i].b->enabled) continue;
      Notify(*entered[i].b, *entered[i].a);
    }
    entered.clear();
  }
};

// =============================================================================
// [SECTION] Ray casts
// =============================================================================
namespace {

struct RayCallback final : btCollisionWorld::RayResultCallback {
  uint32_t mask;
  btVector3 normal{0, 0, 0};
  int part = -1;

  explicit RayCallback(uint32_t m) : mask(m) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const PhysicsNode* n = NodeOf(proxy);
    if (!n) return false;
    const GameObject* g = nullptr;
    if (n->isBody) {
      const auto* b = static_cast<const BodyEntry*>(n);
      if (!b->enabled || !b->inWorld || b->parts.empty()) return false;
      g = &b->body->gameObject();
    } else {
      const auto* c = static_cast<const ColliderEntry*>(n);
      if (!c->enabled || c->parked || c->partOf || c->trigger) return false;
      g = &c->collider->gameObject();
    }
    const int layer = g->layer();
    return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }
};

}  // namespace

bool Physics::CastRay(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                      RaycastHit& hit) {
  hit = RaycastHit{};
  const float len = glm::length(direction);
  if (!Finite(origin) || !std::isfinite(len) || len <= 1e-12f || !(maxDistance > 0)) return false;
  if (maxDistance > kMaxRayDistance) maxDistance = kMaxRayDistance;
  const Vec3 dir = direction / len;
  impl_->Sync();
  RayCallback cb(layerMask);
  impl_->world.rayTest(Bt(origin), Bt(origin + dir * maxDistance), cb);
  if (!cb.hasHit()) return false;
  ColliderEntry* e = Resolve(NodeOf(cb.m_collisionObject), cb.part);
  if (!e) return false;
  hit.distance = cb.m_closestHitFraction * maxDistance;
  hit.point = origin + dir * hit.distance;
  Vec3 n = Gl(cb.normal);
  const float nl = glm::length(n);
  n = nl > 0 ? n / nl : -dir;
  if (glm::dot(n, dir) > 0) n = -n;
  hit.normal = n;
  hit.collider = e->collider;
  return true;
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                      RaycastHit& hit) {
  if (!gCurrent) {
    static LogOnce noWorldLog;
    noWorldLog.Warn("Physics::Raycast: no physics world runs; every ray misses");
    hit = RaycastHit{};
    return false;
  }
  return gCurrent->CastRay(origin, direction, maxDistance, layerMask, hit);
}

// =============================================================================
// [SECTION] Physics: the engine system and the component hooks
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

// ---- colliders ----

void Physics::ColliderEnabled(Collider& c) {
  if (!c.entry_) {
    auto e = std::make_unique<ColliderEntry>();
    e->id = impl_->nextId++;
    e->collider = &c;
    e->transform = &c.transform();
    e->trigger = c.isTrigger;
    c.entry_ = e.get();
    c.physics_ = this;
    impl_->colliders.push_back(std::move(e));
  }
  ColliderEntry& e = *c.entry_;
  if (!e.enabled) {
    e.enabledSlot = static_cast<int>(impl_->enabledColliders.size());
    impl_->enabledColliders.push_back(&e);
  }
  e.enabled = true;
  e.needsPlacement = true;
}

void Physics::ColliderDisabled(Collider& c) {
  ColliderEntry* e = c.entry_;
  if (!e || !e->enabled) return;
  e->enabled = false;
  auto& list = impl_->enabledColliders;
  list[static_cast<size_t>(e->enabledSlot)] = list.back();
  list[static_cast<size_t>(e->enabledSlot)]->enabledSlot = e->enabledSlot;
  list.pop_back();
  e->enabledSlot = -1;
  if (e->partOf) {
    e->partOf->compoundDirty = true;
    e->partOf = nullptr;
  }
  impl_->Park(*e);
  impl_->Purge(e);
}

void Physics::ColliderDestroyed(Collider& c) {
  ColliderDisabled(c);
  ColliderEntry* e = c.entry_;
  c.entry_ = nullptr;
  c.physics_ = nullptr;
  if (!e) return;
  if (e->inWorld) {
    impl_->world.removeCollisionObject(e->object.get());
    e->inWorld = false;
  }
  e->collider = nullptr;
  auto& list = impl_->colliders;
  auto it = std::find_if(list.begin(), list.end(), [e](auto& p) { return p.get() == e; });
  if (it != list.end()) {
    impl_->deadColliders.push_back(std::move(*it));  // a compound may still hold its shape
    list.erase(it);
  }
}

// ---- bodies ----

void Physics::BodyEnabled(Rigidbody& b) {
  if (!b.entry_) {
    auto e = std::make_unique<BodyEntry>();
    e->isBody = true;
    e->id = impl_->nextId++;
    e->body = &b;
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &e->empty, btVector3(0.1f, 0.1f, 0.1f));
    e->rigid = std::make_unique<btRigidBody>(info);
    e->rigid->setUserPointer(static_cast<PhysicsNode*>(e.get()));
    e->rigid->setFlags(e->rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.entry_ = e.get();
    b.physics_ = this;
    impl_->bodies.push_back(std::move(e));
  }
  BodyEntry& e = *b.entry_;
  e.enabled = true;
  e.compoundDirty = true;
  e.configured = false;
  e.poseKnown = false;
  impl_->bodiesChanged = true;
}

void Physics::BodyDisabled(Rigidbody& b) {
  BodyEntry* e = b.entry_;
  if (!e || !e->enabled) return;
  e->enabled = false;
  if (e->inWorld) {
    impl_->world.removeRigidBody(e->rigid.get());
    e->inWorld = false;
  }
  impl_->PurgeBody(e);
  for (auto& c : impl_->colliders) {
    if (c->partOf == e) c->partOf = nullptr;
    if (c->attached == e) c->attached = nullptr;
  }
  e->parts.clear();
  impl_->bodiesChanged = true;
}

void Physics::BodyDestroyed(Rigidbody& b) {
  BodyDisabled(b);
  BodyEntry* e = b.entry_;
  b.entry_ = nullptr;
  b.physics_ = nullptr;
  if (!e) return;
  auto& list = impl_->bodies;
  auto it = std::find_if(list.begin(), list.end(), [e](auto& p) { return p.get() == e; });
  if (it != list.end()) {
    impl_->Retire(std::move((*it)->compound));
    list.erase(it);
  }
}

void Physics::BodyAddForce(Rigidbody& b, const Vec3& f, int mode, bool torque) {
  if (!b.entry_ || !b.entry_->enabled || !Finite(f)) return;
  impl_->Sync();  // a switch out of kinematic made just now takes effect first
  BodyEntry& e = *b.entry_;
  if (e.kinematic || !e.inWorld) return;
  btRigidBody& body = *e.rigid;
  const btVector3 v = Bt(f);
  switch (static_cast<ForceMode>(mode)) {
    case ForceMode::Force:
      if (torque) body.applyTorque(v); else body.applyCentralForce(v);
      break;
    case ForceMode::Acceleration:
      if (torque) body.applyTorque(body.getInvInertiaTensorWorld().inverse() * v);
      else body.applyCentralForce(v * e.mass);
      break;
    case ForceMode::Impulse:
      if (torque) body.applyTorqueImpulse(v); else body.applyCentralImpulse(v);
      break;
    case ForceMode::VelocityChange:
      if (torque) body.setAngularVelocity(body.getAngularVelocity() + v);
      else body.setLinearVelocity(body.getLinearVelocity() + v);
      break;
  }
  if (torque) impl_->ClampSpin(e);
}

Vec3 Physics::BodyVelocity(Rigidbody& b, bool angular) {
  if (!b.entry_ || !b.entry_->enabled) return Vec3(0);
  impl_->Sync();
  const btRigidBody& body = *b.entry_->rigid;
  return Gl(angular ? body.getAngularVelocity() : body.getLinearVelocity());
}

void Physics::BodySetVelocity(Rigidbody& b, const Vec3& v, bool angular) {
  if (!b.entry_ || !b.entry_->enabled || !Finite(v)) return;
  impl_->Sync();
  BodyEntry& e = *b.entry_;
  if (e.kinematic) return;
  if (angular) {
    e.rigid->setAngularVelocity(Bt(v));
    impl_->ClampSpin(e);
  } else {
    e.rigid->setLinearVelocity(Bt(v));
  }
}

}  // namespace dl
