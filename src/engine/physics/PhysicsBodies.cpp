// Rigid bodies: the shape made of their colliders (one, or a compound about
// the centre of mass), mass and damping, the pose both ways, forces and velocities.
#include "engine/physics/PhysicsInternal.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace dl {

using namespace physics_detail;

// =============================================================================
// [SECTION] Compounds, mass and pose
// =============================================================================

BodyEntry* Physics::Impl::FindBody(const GameObject& g) const {
  // The walk starts at the object itself and ends at the first Rigidbody it meets. If that one is
  // disabled or not registered with this physics the result is null, even with an enabled body
  // higher up.
  for (const GameObject* o = &g; o; o = o->parent())
    if (Rigidbody* rb = o->GetComponent<Rigidbody>())
      return (rb->physics_ == owner && rb->entry_ && rb->entry_->enabled) ? rb->entry_ : nullptr;
  return nullptr;
}

// Gathers the body's parts anew, moves the centre of mass to fit them, swaps the shape and adds
// the body again at the matching pose. It leaves massDirty set, so SyncBody runs Configure
// afterwards to derive the inertia from the new shape.
void Physics::Impl::RebuildCompound(BodyEntry& b) {
  // Out of the world first: the pairs and contacts found for the old shape must not outlive it.
  if (b.inWorld) {
    world.removeRigidBody(b.rigid.get());
    b.inWorld = false;
  }
  b.parts.clear();
  for (auto& c : colliders)
    if (c->enabled && c->partOf == &b && c->shape) b.parts.push_back(c.get());
  // Sorting by id makes the child order follow creation order, whatever order the colliders list
  // is in.
  std::sort(b.parts.begin(), b.parts.end(), [](auto* x, auto* y) { return x->id < y->id; });

  Vec3 com(0);
  float total = 0;
  for (ColliderEntry* p : b.parts) {
    com += p->scaledCenter * p->volume;
    total += p->volume;
  }
  // The centre is weighted by volume: volumes 1 and 3 at x = 0 and x = 4 give (0 * 1 + 4 * 3) / 4
  // = 3. If no part has volume, the plain mean below avoids dividing by zero.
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
      // Bullet takes a body's origin as its centre of mass, so each child is offset from com, not
      // from the object's pivot.
      local.setOrigin(Bt(p->scaledCenter - com));
      b.compound->addChildShape(local, p->shape.get());
    }
    b.rigid->setCollisionShape(b.compound.get());
  }
  Retire(std::move(old));
  b.compoundDirty = false;
  b.massDirty = true;
  // A new com moves the body's origin even when the object stood still. Setting both transforms
  // keeps that shift from being read as motion.
  const btTransform pose = BodyPose(b);
  b.rigid->setWorldTransform(pose);
  b.rigid->setInterpolationWorldTransform(pose);
  b.version = b.body->transform().version();
  b.poseKnown = true;
  b.frameSeen = frame.epoch;
  b.inWorld = true;  // before adding: the filter takes its pairs at once
  world.addRigidBody(b.rigid.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
}

// Where the centre of mass lies, in the simulation's space. An object at (10, 0, 0) turned 90
// degrees about Y with com (0, 0, 1) has its centre at (11, 0, 0). No scale is applied, as com is
// already in world units.
btTransform Physics::Impl::BodyPose(const BodyEntry& b) const {
  const Transform& t = b.body->transform();
  const Quat r = t.rotation();
  const Vec3 centre = t.position() + r * b.com;
  btTransform bt;
  if (frame.transform) {
    bt.setRotation(Bt(glm::normalize(glm::inverse(frame.rotation) * r)));
    bt.setOrigin(Bt(frame.PointToFrame(centre)));
  } else {
    bt.setRotation(Bt(r));
    bt.setOrigin(Bt(centre));
  }
  return bt;
}

void Physics::Impl::Configure(BodyEntry& b, bool modeChanged) {
  const bool first = !b.configured;
  b.massDirty = false;
  Rigidbody& rb = *b.body;
  btRigidBody& body = *b.rigid;
  // Written as a negated comparison so that NaN is caught too.
  if (!(rb.mass >= kMinMass)) {
    Log::Warn("Rigidbody on \"%s\": mass %g is not positive; using %g kg", rb.gameObject().name().c_str(),
              static_cast<double>(rb.mass), static_cast<double>(kMinMass));
    // Stored in the component as well, so later syncs find both values equal and do not warn
    // again.
    rb.mass = kMinMass;
  }
  // These copies are what SyncBody compares with the component. Drag is kept unclamped for that
  // reason: a drag of 3 is remembered as 3 and applied as 1.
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
    // setMassProps changes only the local inertia; the world-space tensor, which BodyAddForce
    // reads, has to be refreshed separately.
    body.updateInertiaTensor();
    body.setGravity(b.useGravity ? Bt(frame.DirToFrame(b.gravity)) : btVector3(0, 0, 0));
    body.setDamping(std::clamp(b.drag, 0.0f, 1.0f), std::clamp(b.angularDrag, 0.0f, 1.0f));
    if (modeChanged) {
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
      body.clearForces();
    }
  }
  // The body never falls asleep, so forces and velocities set later need no call to wake it.
  body.forceActivationState(DISABLE_DEACTIVATION);
  if (modeChanged && !first) Repair(&body);  // solid pairs depend on being dynamic
  b.configured = true;
}

// The order matters: a rebuild may change com, which the pose depends on, and marks the mass dirty
// for the last test.
void Physics::Impl::SyncBody(BodyEntry& b) {
  if (b.compoundDirty) RebuildCompound(b);
  Rigidbody& rb = *b.body;
  // Taken before Configure overwrites both values. A body just enabled counts as a mode change and
  // so starts from rest.
  const bool modeChanged = !b.configured || rb.isKinematic != b.kinematic;
  const Transform& t = rb.transform();
  const unsigned v = t.version();
  if (modeChanged || !b.poseKnown || v != b.version || b.frameSeen != frame.epoch) {
    const btTransform pose = BodyPose(b);
    b.rigid->setWorldTransform(pose);
    // A kinematic body moved by the game keeps its previous pose, so Bullet
    // sees its velocity; a teleport or a mode switch starts from rest. A
    // dynamic body that only stood still while the frame moved keeps its
    // velocity: its pose in the frame changes, its motion does not.
    if (modeChanged || !b.poseKnown || !rb.isKinematic) b.rigid->setInterpolationWorldTransform(pose);
    b.version = v;
    b.frameSeen = frame.epoch;
    b.poseKnown = true;
    // The pose was set directly, so the broadphase box has to be brought along.
    world.updateSingleAabb(b.rigid.get());
  }
  if (modeChanged || b.massDirty || rb.useGravity != b.useGravity || rb.mass != b.mass || rb.drag != b.drag ||
      rb.angularDrag != b.angularDrag || owner->gravity() != b.gravity)
    Configure(b, modeChanged);
}

// Shortens the spin to the limit and keeps its axis: (0, 10, 0) with a limit of 7 becomes (0, 7,
// 0). A negative limit means none; a limit of 0 stops the spin, and a zero spin never reaches the
// division.
void Physics::Impl::ClampSpin(BodyEntry& b) {
  const float maxW = b.body->maxAngularVelocity;
  const btVector3 w = b.rigid->getAngularVelocity();
  if (maxW >= 0 && w.length2() > maxW * maxW) b.rigid->setAngularVelocity(w * (maxW / w.length()));
}

// =============================================================================
// [SECTION] Body hooks, forces and velocities
// =============================================================================

void Physics::BodyEnabled(Rigidbody& b) {
  // The entry is made once and kept while the body is disabled. Nothing joins Bullet here: the
  // flags set below make the next SyncBody build the shape, pose and settings.
  if (!b.entry_) {
    auto e = std::make_unique<BodyEntry>();
    e->isBody = true;
    e->id = impl_->nextId++;
    e->body = &b;
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &e->empty, btVector3(0.1f, 0.1f, 0.1f));
    e->rigid = std::make_unique<btRigidBody>(info);
    // The cast matters: NodeOf reads this untyped pointer back as a PhysicsNode.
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
  // Colliders drop their pointers to the entry, since BodyDestroyed may free it right after this.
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
    // The compound outlives the entry, because Bullet may point at it until the next sync ends.
    impl_->Retire(std::move((*it)->compound));
    list.erase(it);
  }
}

void Physics::BodyAddForce(Rigidbody& b, const Vec3& f, ForceMode mode, bool torque) {
  if (!b.entry_ || !b.entry_->enabled || !Finite(f)) return;
  impl_->Sync();  // a switch out of kinematic made just now takes effect first
  BodyEntry& e = *b.entry_;
  if (e.kinematic || !e.inWorld) return;
  btRigidBody& body = *e.rigid;
  const btVector3 v = Bt(impl_->frame.DirToFrame(f));
  switch (mode) {
    case ForceMode::Force:
      if (torque) body.applyTorque(v); else body.applyCentralForce(v);
      break;
    case ForceMode::Acceleration:
      // Torque is inertia times angular acceleration, and Bullet stores the inverse, hence the
      // inversion. The linear case scales by mass: 3 units on a 2 kg body apply a force of 6.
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
  // Force and Acceleration only add up until the next step, so the clamp here acts on what Impulse
  // and VelocityChange have just done.
  if (torque) impl_->ClampSpin(e);
}

Vec3 Physics::BodyVelocity(Rigidbody& b, bool angular) {
  if (!b.entry_ || !b.entry_->enabled) return Vec3(0);
  impl_->Sync();
  const btRigidBody& body = *b.entry_->rigid;
  // Only the axes are turned back to world space; no velocity of the frame itself is added.
  return impl_->frame.DirToWorld(Gl(angular ? body.getAngularVelocity() : body.getLinearVelocity()));
}

void Physics::BodySetVelocity(Rigidbody& b, const Vec3& v, bool angular) {
  if (!b.entry_ || !b.entry_->enabled || !Finite(v)) return;
  impl_->Sync();
  BodyEntry& e = *b.entry_;
  // A kinematic body's motion comes from its transform, so the request is ignored.
  if (e.kinematic) return;
  const btVector3 inFrame = Bt(impl_->frame.DirToFrame(v));
  if (angular) {
    e.rigid->setAngularVelocity(inFrame);
    impl_->ClampSpin(e);
  } else {
    e.rigid->setLinearVelocity(inFrame);
  }
}

}  // namespace dl
