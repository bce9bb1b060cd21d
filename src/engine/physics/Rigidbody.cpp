/*
 * Passes a body's calls on to the Physics it belongs to; without one, forces and set velocities
 * are dropped and velocities read zero. ~Physics nulls physics_, so a body may outlive it.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/physics/Physics.h"

namespace dl {

DL_DEFINE_COMPONENT(Rigidbody);

Rigidbody::~Rigidbody() {
  if (physics_) physics_->BodyDestroyed(*this);
}

void Rigidbody::OnEnable() {
  // A body that already has a Physics stays with it, even if a newer one is current by now.
  Physics* p = physics_ ? physics_ : Physics::current();
  if (p) p->BodyEnabled(*this);
}

void Rigidbody::OnDisable() {
  if (physics_) physics_->BodyDisabled(*this);
}

void Rigidbody::AddForce(const Vec3& worldForce, ForceMode mode) {
  // The last flag picks linear (false) or angular (true), as in the velocity calls below.
  if (physics_) physics_->BodyAddForce(*this, worldForce, mode, false);
}

void Rigidbody::AddTorque(const Vec3& worldTorque, ForceMode mode) {
  if (physics_) physics_->BodyAddForce(*this, worldTorque, mode, true);
}

Vec3 Rigidbody::velocity() const { return physics_ ? physics_->BodyVelocity(const_cast<Rigidbody&>(*this), false) : Vec3(0); }

Vec3 Rigidbody::angularVelocity() const {
  return physics_ ? physics_->BodyVelocity(const_cast<Rigidbody&>(*this), true) : Vec3(0);
}

void Rigidbody::SetVelocity(const Vec3& v) {
  if (physics_) physics_->BodySetVelocity(*this, v, false);
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
  if (physics_) physics_->BodySetVelocity(*this, w, true);
}

}  // namespace dl
