// Collider shapes (box, sphere, mesh) built for their scale, each collider's
// place (its own object or part of a body) and pose, and the collider hooks.
#include "engine/physics/PhysicsInternal.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"

namespace dl {

using namespace physics_detail;

// =============================================================================
// [SECTION] Shapes
// =============================================================================

bool Physics::Impl::BuildMesh(ColliderEntry& c, const std::shared_ptr<const Mesh>& m) {
  // Builds the triangle tree for the unscaled mesh, which BuildShape then wraps for the collider's
  // scale.
  Retire(std::move(c.meshShape));
  c.meshData.reset();
  c.mesh = m;
  // Pointer and version are noted before the checks, so that ShapeChanged does not ask for a
  // rejected mesh again at every sync, which would repeat the warning each time.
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
  // Bullet reads these arrays in place instead of copying them, which is why the entry holds on to
  // the mesh. 36 indices make 12 triangles.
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

// Notes the component's values along with the shape, for ShapeChanged to compare against later.
// c.shape stays null when a mesh cannot be used, and SyncCollider then keeps the collider out of
// the simulation.
void Physics::Impl::BuildShape(ColliderEntry& c, const Vec3& scale) {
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
      // With size (2, 1, 1) and scale (1, -2, 0.01) the half extents are (1, 1, 0.005). The margin
      // is then half the thinnest one, 0.0025, since 0.04 would be thicker than the box itself.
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
      // A sphere shape cannot be squashed, so the largest axis counts: radius 0.5 at scale (1, 3,
      // 2) gives 1.5.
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
      // A change of scale alone reuses the triangle tree, which is the costly part; just the light
      // scaled wrapper is made anew.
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

bool Physics::Impl::ShapeChanged(const ColliderEntry& c) const {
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

bool Physics::Impl::ScaleChanged(const Vec3& a, const Vec3& b) {
  return std::abs(a.x - b.x) > kScaleEpsilon || std::abs(a.y - b.y) > kScaleEpsilon ||
         std::abs(a.z - b.z) > kScaleEpsilon;
}

// =============================================================================
// [SECTION] Placement: own object or part of a body
// =============================================================================

void Physics::Impl::Place(ColliderEntry& c) {
  // Only a solid box or sphere on the very object that carries the body becomes a part. One on a
  // child object keeps its own static object and merely records the body in attached.
  Collider& col = *c.collider;
  BodyEntry* att = FindBody(col.gameObject());
  const bool wantsPart = att && &att->body->gameObject() == &col.gameObject() && !col.isTrigger &&
                         col.shape() != ColliderShape::Mesh;
  BodyEntry* part = wantsPart ? att : nullptr;
  if (part != c.partOf) {
    // Both the body left and the body joined must rebuild, or the shape would linger in one and be
    // missing from the other.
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

Vec3 Physics::Impl::AxisScale(const Mat4& m) {
  return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

// A matrix column divided by its length gives a rotation axis. Lengths carry no sign, so a
// mirrored axis stays flipped: (0, 0, -3) becomes (0, 0, -1). A zero length falls back to the unit
// axis instead of dividing by zero.
btTransform Physics::Impl::ColliderPose(const ColliderEntry& c, const Mat4& m, const Vec3& axisScale) {
  Vec3 ax[3];
  for (int i = 0; i < 3; ++i) {
    const float len = axisScale[i];
    ax[i] = len > 0 ? Vec3(m[i]) / len : Vec3(i == 0, i == 1, i == 2);
  }
  // The centre goes through the full matrix and so takes scale and rotation along; a mesh has no
  // centre offset and sits at the pivot.
  const Vec3 origin = c.kind == ColliderShape::Mesh ? Vec3(m[3]) : Vec3(m * Vec4(c.center, 1));
  return btTransform(btMatrix3x3(ax[0].x, ax[1].x, ax[2].x, ax[0].y, ax[1].y, ax[2].y, ax[0].z, ax[1].z, ax[2].z),
                     Bt(origin));
}

// Brings an enabled collider up to date in steps that feed one another: trigger state, whether it
// moved, whether its shape must be rebuilt, then the update of Bullet's object. The frame must
// have been read before, since ToSim and the epoch rely on it.
void Physics::Impl::SyncCollider(ColliderEntry& c) {
  Collider& col = *c.collider;
  if (col.isTrigger != c.trigger) {
    c.trigger = col.isTrigger;
    c.pairsStale = true;
    // A trigger cannot be part of a body, so the switch may move the collider into or out of a
    // compound.
    Place(c);
    if (c.object) {
      int flags = c.object->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
      if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      c.object->setCollisionFlags(flags);
    }
  }
  const Transform& t = *c.transform;
  // Whether its pose in the simulation can have changed: below the moving
  // frame only when something between it and the frame changed (the frame's
  // own moves leave it where it is), otherwise when its world pose changed or
  // the frame moved.
  bool moved;
  if (frame.transform && localsStill && c.inFrame && c.poseKnown) {
    moved = false;  // nothing anywhere moved in its parent since the last sync
  } else if (frame.transform) {
    uint64_t stamp = 0;
    const bool inFrame = InFrame(t, stamp);
    if (inFrame) {
      moved = !c.poseKnown || !c.inFrame || stamp != c.chainStamp;
      c.chainStamp = stamp;
    } else {
      const unsigned v = t.version();
      moved = !c.poseKnown || c.inFrame || v != c.version || c.frameSeen != frame.epoch;
      c.version = v;
    }
    c.inFrame = inFrame;
  } else {
    const unsigned v = t.version();
    moved = !c.poseKnown || c.inFrame || v != c.version;
    c.version = v;
    c.inFrame = false;
  }
  c.frameSeen = frame.epoch;
  Vec3 axisScale = c.axisScale;
  bool rebuild = ShapeChanged(c);
  if (moved) {
    axisScale = AxisScale(t.localToWorld());
    if (ScaleChanged(axisScale, c.axisScale)) rebuild = true;
  }
  if (rebuild) {
    BuildShape(c, t.lossyScale());
    c.axisScale = axisScale;
  }
  c.poseKnown = true;

  if (c.partOf) {
    if (rebuild) c.partOf->compoundDirty = true;
    return;
  }
  if (!c.shape) {
    Park(c);
    return;
  }
  const auto pose = [&] { return ColliderPose(c, ToSim(t.localToWorld()), axisScale); };
  if (!c.object) {
    c.object = MakeObject(c, pose());
    c.parked = false;  // its pairs are found at the next step
    c.pairsStale = false;
    world.addCollisionObject(c.object.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    c.inWorld = true;
    return;
  }
  if (rebuild) {
    // Until this line the object still points at the retired shape. The new one may have other
    // bounds, so its pairs are looked up again.
    c.object->setCollisionShape(c.shape.get());
    c.pairsStale = true;
    moved = true;
  }
  if (c.parked) {
    c.parked = false;
    // The pose stored in a parked object may be out of date, so it is written again even if
    // nothing moved since the last sync.
    moved = true;
  }
  if (moved) c.object->setWorldTransform(pose());
  // The strongest update that applies covers the weaker ones: adding the object finds its pairs
  // from scratch, Repair drops and finds them again, and a plain move just refreshes the bounding
  // box.
  if (!c.inWorld) {
    c.pairsStale = false;  // its pairs are found at the next step
    world.addCollisionObject(c.object.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    c.inWorld = true;
  } else if (c.pairsStale) {
    c.pairsStale = false;
    Repair(c.object.get());
  } else if (moved) {
    world.updateSingleAabb(c.object.get());
  }
}

std::unique_ptr<btCollisionObject> Physics::Impl::MakeObject(ColliderEntry& c, const btTransform& pose) {
  auto o = std::make_unique<btCollisionObject>();
  // The cast matters: NodeOf reads the void pointer back as a PhysicsNode, so the address stored
  // must be that of the base.
  o->setUserPointer(static_cast<PhysicsNode*>(&c));
  o->setCollisionShape(c.shape.get());
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o->setCollisionFlags(flags);
  // Static objects rest: the step leaves their boxes alone and we move
  // them when their poses change.
  o->forceActivationState(ISLAND_SLEEPING);
  o->setWorldTransform(pose);
  return o;
}

// False means a mesh is not ready or was not asked for. True can also mean that nothing was built,
// as for a disabled collider below a body.
bool Physics::Impl::Prebuild(ColliderEntry& c, bool meshes) {
  Collider& col = *c.collider;
  if (c.object) return true;
  if (col.shape() == ColliderShape::Mesh && (!meshes || !static_cast<const MeshCollider&>(col).meshReady()))
    return false;
  if (c.enabled) {  // as the next sync would, in the frame where it stands now
    UpdateFrame();
    if (c.needsPlacement) Place(c);
    SyncCollider(c);
    return true;
  }
  // One that may become part of a body gets its shape when it is placed.
  if (col.gameObject().GetComponentInParent<Rigidbody>()) return true;
  const Transform& t = *c.transform;
  c.axisScale = AxisScale(t.localToWorld());
  BuildShape(c, t.lossyScale());
  if (!c.shape) return true;
  c.trigger = col.isTrigger;
  c.object = MakeObject(c, ColliderPose(c, ToSim(t.localToWorld()), c.axisScale));
  c.parked = true;  // it enters the simulation when switched on
  // Forgetting the pose makes the first sync after enabling place it afresh, wherever object and
  // frame are by then.
  c.poseKnown = false;
  return true;
}

// =============================================================================
// [SECTION] Collider hooks
// =============================================================================

int Physics::Prepare(GameObject& root, bool meshes) {
  std::vector<Collider*>& list = impl_->preparing;
  list.clear();
  root.GetComponentsInChildren(list, true);
  int waiting = 0;
  // Colliders that belong to another world are passed over and not counted; those without a world
  // join this one through EntryOf.
  for (Collider* c : list)
    if ((!c->physics_ || c->physics_ == this) && !impl_->Prebuild(EntryOf(*c), meshes)) ++waiting;
  return waiting;
}

// The world owns the entry. The collider's plain pointer to it stays valid while the list grows,
// because the list holds entries by pointer.
ColliderEntry& Physics::EntryOf(Collider& c) {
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
  return *c.entry_;
}

void Physics::ColliderEnabled(Collider& c) {
  ColliderEntry& e = EntryOf(c);
  // A repeated call must not list the entry twice, but it does ask for a new placement.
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
  // The last entry fills the gap, so removal takes constant time: taking B out of A, B, C leaves
  // A, C with C's slot set to 1. If the entry is itself the last, it is written onto itself, so
  // its slot may become -1 only afterwards.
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
    // Bullet's world keeps a plain pointer to the object, so it is taken out before the entry can
    // be freed.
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

}  // namespace dl
