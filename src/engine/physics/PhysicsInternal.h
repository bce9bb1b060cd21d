// The physics world over Bullet, as the physics .cpp files share it: the
// entries kept per collider and per body, the pair rules, and Physics::Impl.
// Only this group's .cpp files include it. By topic:
//   PhysicsWorld.cpp     the world and its step, the pair rules and filter, the sync
//   PhysicsShapes.cpp    collider shapes, their placement and pose sync, the collider hooks
//   PhysicsBodies.cpp    rigid bodies: compounds, mass, pose, forces and velocities
//   PhysicsTriggers.cpp  trigger contacts and their delivery
//   PhysicsQueries.cpp   ray casts
//   PhysicsFrame.cpp     the moving frame: conversions and which colliders stay still in it
//
// How the pieces map onto Bullet:
// - A Rigidbody is one btRigidBody whose shape is made of the enabled box
//   and sphere colliders (not triggers) on the body's own object: the one
//   shape itself, or a compound of several, with the centre of mass at their
//   volume-weighted centre.
// - Every other enabled collider (triggers, meshes, colliders without a body
//   on their object) is a static btCollisionObject that follows its
//   transform; triggers take no contact response.
// - Bullet's space is the moving frame's, if one is set (world space
//   otherwise): a collider below the frame is posed once from its place in
//   the frame and is only touched again when something between it and the
//   frame changes; everything else is converted each time the frame moves.
// - Disabling a collider takes its object out of Bullet (its pairs go with
//   it) and keeps object and shape for when it is enabled again; Bullet's
//   memory comes from a pool of blocks (PhysicsWorld.cpp), so coming and
//   going takes nothing from the heap once a race has run a while. A parked
//   collider is one that is out. Bullet's per-step walks over every object
//   then see only what is switched on.
#pragma once

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace dl {

// =============================================================================
// [SECTION] Conversions and limits
// =============================================================================
namespace physics_detail {

inline btVector3 Bt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 Gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion Bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat Gl(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

inline constexpr float kParkCoord = 1.0e6f;     // where disabled objects' boxes wait, world units
inline constexpr float kParkSpacing = 4.0f;     // between parked boxes, world units: parked boxes never overlap
inline constexpr float kMinExtent = 1.0e-3f;    // smallest half extent or radius, world units
inline constexpr float kBoxMargin = 0.04f;      // Bullet's collision margin inside a box, world units
inline constexpr float kMinMass = 1.0e-4f;      // kilograms
inline constexpr float kTouchDistance = 0.0f;   // a contact this close (or deeper) overlaps, world units
inline constexpr float kMaxRayDistance = 1.0e6f;  // an unbounded ray is cut here, world units
inline constexpr float kScaleEpsilon = 1.0e-6f;

inline bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline Vec3 SafeScale(Vec3 s) {  // s without signs
  for (int i = 0; i < 3; ++i)
    if (s[i] < kMinExtent) s[i] = kMinExtent;
  return s;
}

// The running physics world, if any (Physics::current()).
extern Physics* gCurrent;

}  // namespace physics_detail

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
  bool parked = true;   // own object out of the simulation (refused by the filter meanwhile)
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
  // In the moving frame: below it (posed from its place there, told by
  // chainStamp), or converted from world space as of frame epoch frameSeen.
  bool inFrame = false;
  uint64_t chainStamp = 0;
  uint64_t frameSeen = 0;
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
  uint64_t frameSeen = 0;  // the frame epoch its pose was converted in
};

// =============================================================================
// [SECTION] Pair rules and the broadphase filter
// =============================================================================
namespace physics_detail {

inline const PhysicsNode* NodeOf(const btCollisionObject* o) {
  return o ? static_cast<const PhysicsNode*>(o->getUserPointer()) : nullptr;
}
inline const PhysicsNode* NodeOf(const btBroadphaseProxy* p) {
  return p ? NodeOf(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
}

// The collider behind a node; `part` picks a compound child of a body.
ColliderEntry* Resolve(const PhysicsNode* n, int part);

struct Side {
  bool live;
  bool trigger;
  const BodyEntry* body;
  bool dynamic;
};

Side SideOf(const PhysicsNode& n);

// A trigger pair: one side a trigger, one side with a body, not one body.
bool TriggerPair(const Side& a, const Side& b);

// Which pairs Bullet should look at: trigger pairs, and solid pairs where a
// dynamic body can be pushed.
bool Admit(const Side& a, const Side& b);

struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct PairKey {
  uint64_t order;  // lower id in the high half
  ColliderEntry* a;
  ColliderEntry* b;
  friend bool operator<(const PairKey& x, const PairKey& y) { return x.order < y.order; }
  friend bool operator==(const PairKey& x, const PairKey& y) { return x.order == y.order; }
};

PairKey MakeKey(ColliderEntry* x, ColliderEntry* y);

// The broadphase filter has already chosen every pair, so the narrow phase
// runs for all of them, including those of resting (sleeping) static objects.
struct Dispatcher final : btCollisionDispatcher {
  using btCollisionDispatcher::btCollisionDispatcher;
  bool needsCollision(const btCollisionObject*, const btCollisionObject*) override { return true; }
};

// Routes Bullet's memory through the block pool before Bullet allocates anything for us.
struct AllocatorHook {
  AllocatorHook();
};

// Bullet's pools at the size a race needs (its own default keeps 4,096 contact
// manifolds of 880 bytes and 4,096 pair algorithms: 4.4 MB, written through at
// start). A race holds a few dozen of each; past the pool Bullet takes more
// from the block pool.
inline btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
  return info;
}

}  // namespace physics_detail

// =============================================================================
// [SECTION] The world (Impl)
// =============================================================================

// The frame the simulation runs in (Physics::SetFrame): a rigid transform.
struct MovingFrame {
  const Transform* transform = nullptr;  // null: world space
  unsigned version = 0;                  // the transform's, when last read
  bool known = false;
  uint64_t epoch = 1;  // counts the frame's moves; entries remember the one they were posed in
  Quat rotation{1, 0, 0, 0};  // frame to world
  Mat4 toWorld{1.0f}, toFrame{1.0f};

  Vec3 PointToFrame(const Vec3& p) const { return transform ? Vec3(toFrame * Vec4(p, 1)) : p; }
  Vec3 DirToFrame(const Vec3& d) const { return transform ? glm::inverse(rotation) * d : d; }
  Vec3 DirToWorld(const Vec3& d) const { return transform ? rotation * d : d; }
};

struct Physics::Impl {
  physics_detail::AllocatorHook hook;
  btDefaultCollisionConfiguration config{physics_detail::PoolSizes()};
  physics_detail::Dispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  physics_detail::PairFilter filter;
  Physics* owner = nullptr;

  std::vector<std::unique_ptr<ColliderEntry>> colliders;
  std::vector<ColliderEntry*> enabledColliders;  // what a sync walks
  std::vector<std::unique_ptr<BodyEntry>> bodies;
  bool bodiesChanged = false;
  uint32_t nextId = 1;
  MovingFrame frame;
  // Transform::localChanges() at the last sync; while it stands still no
  // collider below the frame can have moved in it (a sync then skips the look).
  uint64_t localChangesSeen = ~0ull;
  bool localsStill = false;

  std::vector<Collider*> preparing;  // Prepare's list, kept for its capacity
  std::vector<physics_detail::PairKey> previous, current, entered;  // trigger pairs: last step, this step, new
  // Shapes and entries that Bullet may still point at until the next sync ends.
  std::vector<std::unique_ptr<btCollisionShape>> deadShapes;
  std::vector<std::unique_ptr<ColliderEntry>> deadColliders;

  Impl();
  ~Impl();

  void Retire(std::unique_ptr<btCollisionShape> s);

  // ---- broadphase housekeeping (PhysicsWorld.cpp) ----
  // Drops an object's pairs and puts its box out of reach for a moment;
  // Repair then brings it back, so its pairs are found under the current rules.
  void ParkBox(btCollisionObject* o);
  void Repair(btCollisionObject* o);
  void Park(ColliderEntry& c);
  void Purge(const ColliderEntry* e);
  void PurgeBody(const BodyEntry* b);

  // ---- shapes and placement (PhysicsShapes.cpp) ----
  bool BuildMesh(ColliderEntry& c, const std::shared_ptr<const Mesh>& m);
  // Rebuilds the collider's shape for the given lossy scale.
  void BuildShape(ColliderEntry& c, const Vec3& scale);
  // Whether the component's shape values differ from those built.
  bool ShapeChanged(const ColliderEntry& c) const;
  static bool ScaleChanged(const Vec3& a, const Vec3& b);
  void Place(ColliderEntry& c);
  // Lengths of a world matrix's axes: the scale without its signs.
  static Vec3 AxisScale(const Mat4& m);
  // The collider's pose from its world matrix (scale divided out).
  static btTransform ColliderPose(const ColliderEntry& c, const Mat4& m, const Vec3& axisScale);
  void SyncCollider(ColliderEntry& c);
  // The shape and object made now (parked if switched off); false for a mesh
  // collider whose mesh is not built yet.
  bool Prebuild(ColliderEntry& c, bool meshes);
  std::unique_ptr<btCollisionObject> MakeObject(ColliderEntry& c, const btTransform& pose);

  // ---- the moving frame (PhysicsFrame.cpp) ----
  void SetFrame(const Transform* t);
  // Reads the frame's transform at the start of a sync; a turn carries the
  // dynamic bodies' velocities and the gravity over into the new axes.
  void UpdateFrame();
  // Whether `t` lies below the frame; `stamp` then sums up the local values
  // of everything from `t` up to the frame (any change there changes it).
  bool InFrame(const Transform& t, uint64_t& stamp) const;
  // A world matrix in the simulation's space.
  Mat4 ToSim(const Mat4& m) const { return frame.transform ? frame.toFrame * m : m; }

  // ---- bodies (PhysicsBodies.cpp) ----
  BodyEntry* FindBody(const GameObject& g) const;
  void RebuildCompound(BodyEntry& b);
  btTransform BodyPose(const BodyEntry& b) const;
  void Configure(BodyEntry& b, bool modeChanged);
  void SyncBody(BodyEntry& b);
  void ClampSpin(BodyEntry& b);

  // ---- the sync before every step and ray cast (PhysicsWorld.cpp) ----
  void Sync();
  void WriteBack();

  // ---- trigger contacts (PhysicsTriggers.cpp) ----
  void CollectTriggerPairs();
  static void SendTo(GameObject& g, Collider& other);
  static void Notify(ColliderEntry& self, ColliderEntry& other);
  // Behaviours may switch colliders off while hearing about a contact; a
  // pair that loses a side on the way is skipped.
  void DeliverEntered();
};

}  // namespace dl
