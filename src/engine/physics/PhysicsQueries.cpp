// Ray casts against the enabled solid colliders of a layer mask: the nearest
// hit, its point, normal and collider.
#include "engine/physics/PhysicsInternal.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"

namespace dl {

using namespace physics_detail;

namespace {

// Keeps the nearest hit of one ray. Its closest fraction carries over from one tested object to
// the next, so another ray needs a new callback.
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
      // A collider that is part of a body is hit through that body's object, so its own is
      // refused.
      if (!c->enabled || c->parked || c->partOf || c->trigger) return false;
      g = &c->collider->gameObject();
    }
    const int layer = g->layer();
    // Layers outside 0 to 31 match no mask; the range test comes first because shifting by such a
    // value is undefined. Layer 3 tests bit value 8.
    return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // For a compound, Bullet puts the child's index in the triangle field, which lets Resolve find
    // the collider that was hit; -1 means no index was given.
    part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }
};

}  // namespace

bool Physics::CastRay(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                      RaycastHit& hit) {
  return CastRays(&origin, direction, 1, maxDistance, layerMask, &hit) != 0;
}

// Bit i of the result tells whether ray i hit: hits by rays 0 and 2 give 1 + 4 = 5. The 32 bits
// are why count is capped.
uint32_t Physics::CastRays(const Vec3* origins, const Vec3& direction, int count, float maxDistance,
                           uint32_t layerMask, RaycastHit* hits) {
  if (count > 32) {
    static LogOnce tooManyLog;
    tooManyLog.Warn("Physics::CastRays: %d rays asked for; the first 32 are cast", count);
    count = 32;
  }
  for (int i = 0; i < count; ++i) hits[i] = RaycastHit{};
  const float len = glm::length(direction);
  if (!std::isfinite(len) || len <= 1e-12f || !(maxDistance > 0)) return 0;
  if (maxDistance > kMaxRayDistance) maxDistance = kMaxRayDistance;
  const Vec3 dir = direction / len;
  // One sync serves all rays, and it must come before the conversions below because it brings the
  // frame up to date.
  impl_->Sync();
  const MovingFrame& frame = impl_->frame;
  const Vec3 simDir = frame.DirToFrame(dir);
  uint32_t found = 0;
  for (int i = 0; i < count; ++i) {
    const Vec3& origin = origins[i];
    if (!Finite(origin)) continue;
    const Vec3 from = frame.PointToFrame(origin);
    RayCallback cb(layerMask);
    impl_->world.rayTest(Bt(from), Bt(from + simDir * maxDistance), cb);
    if (!cb.hasHit()) continue;
    ColliderEntry* e = Resolve(NodeOf(cb.m_collisionObject), cb.part);
    if (!e) continue;
    RaycastHit& hit = hits[i];
    // The fraction is of the full ray: 0.25 of a 40 unit ray is 10 units. Origin and direction are
    // still in world space, so the point needs no conversion back.
    hit.distance = cb.m_closestHitFraction * maxDistance;
    hit.point = origin + dir * hit.distance;
    Vec3 n = frame.DirToWorld(Gl(cb.normal));
    const float nl = glm::length(n);
    n = nl > 0 ? n / nl : -dir;
    // The normal is made to face the ray's start, also when a mesh triangle is hit from behind.
    if (glm::dot(n, dir) > 0) n = -n;
    hit.normal = n;
    hit.collider = e->collider;
    found |= 1u << i;
  }
  return found;
}

uint32_t Physics::Raycasts(const Vec3* origins, const Vec3& direction, int count, float maxDistance,
                           uint32_t layerMask, RaycastHit* hits) {
  if (!gCurrent) {
    static LogOnce noWorldLog;
    noWorldLog.Warn("Physics::Raycasts: no physics world runs; every ray misses");
    for (int i = 0; i < count; ++i) hits[i] = RaycastHit{};
    return 0;
  }
  return gCurrent->CastRays(origins, direction, count, maxDistance, layerMask, hits);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                      RaycastHit& hit) {
  // Without a world the hit is still reset, so values from an earlier cast don't linger in it.
  if (!gCurrent) {
    static LogOnce noWorldLog;
    noWorldLog.Warn("Physics::Raycast: no physics world runs; every ray misses");
    hit = RaycastHit{};
    return false;
  }
  return gCurrent->CastRay(origin, direction, maxDistance, layerMask, hit);
}

}  // namespace dl
