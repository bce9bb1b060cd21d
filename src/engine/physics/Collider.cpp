/*
 * Passes a collider's enabling, disabling and destruction on to its physics world.
 */
#include "engine/physics/Collider.h"

#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

namespace dl {

Collider::~Collider() {
  // Null if it was never enabled or the world went first.
  if (physics_) physics_->ColliderDestroyed(*this);
}

Rigidbody* Collider::attachedRigidbody() const { return gameObject().GetComponentInParent<Rigidbody>(); }

void Collider::OnEnable() {
  // A collider stays with the world it first joined, even if another has become current since.
  Physics* p = physics_ ? physics_ : Physics::current();
  if (p) p->ColliderEnabled(*this);
}

void Collider::OnDisable() {
  if (physics_) physics_->ColliderDisabled(*this);
}

}  // namespace dl
