/*
 * Reports a collider's enabling, disabling and destruction to its Physics world.
 */
#include "platform/Collider.h"

#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/Rigidbody.h"

namespace dl {

Collider::~Collider() {
  if (physics_) physics_->ColliderDestroyed(*this);
}

Rigidbody* Collider::attachedRigidbody() const { return gameObject().GetComponentInParent<Rigidbody>(); }

void Collider::OnEnable() {
  // A world already held in physics_ wins over the current one; with neither, nothing is
  // registered.
  Physics* p = physics_ ? physics_ : Physics::current();
  if (p) p->ColliderEnabled(*this);
}

void Collider::OnDisable() {
  if (physics_) physics_->ColliderDisabled(*this);
}

}  // namespace dl
