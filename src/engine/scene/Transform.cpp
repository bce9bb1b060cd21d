/*
 * Keeps local position, rotation and scale and derives world values from them through the parent
 * chain. Setters mark the object and its descendants dirty, and localToWorld rebuilds the cached
 * matrix when it is next asked for.
 */
#include "engine/scene/Transform.h"

#include <cmath>

#include "engine/scene/GameObject.h"

namespace dl {

Transform* Transform::parent() const {
  GameObject* p = owner_->parent();
  return p ? &p->transform : nullptr;
}

void Transform::MarkDirty() {
  if (dirty_) return;  // a dirty transform's descendants are dirty already
  dirty_ = true;
  ++version_;
  for (GameObject* c : owner_->children()) c->transform.MarkDirty();
}

// Refreshes the matrix first: MarkDirty stops at a dirty transform, so without this later changes
// would not be counted.
unsigned Transform::version() const {
  (void)localToWorld();
  return version_;
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  ++localVersion_;
  ++localChanges_;
  MarkDirty();
}

void Transform::SetLocalRotation(const Quat& q) {
  const float n = glm::dot(q, q);
  // Brings the quaternion to unit length unless it is already close: a length of 2 gives n = 4 and
  // a factor of 0.5.
  localRotation_ = std::fabs(n - 1.0f) < 1e-5f ? q : q * (1.0f / std::sqrt(n));
  ++localVersion_;
  ++localChanges_;
  MarkDirty();
}

void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  ++localVersion_;
  ++localChanges_;
  MarkDirty();
}

const Mat4& Transform::localToWorld() const {
  if (dirty_) {
    // Scaling the rotation's columns and then setting the translation equals translation *
    // rotation * scale, without two matrix products.
    Mat4 local = glm::mat4_cast(localRotation_);
    local[0] *= localScale_.x;
    local[1] *= localScale_.y;
    local[2] *= localScale_.z;
    local[3] = Vec4(localPosition_, 1);
    const Transform* p = parent();
    // Asking the parent cleans every ancestor too. MarkDirty relies on this: a clean transform has
    // no dirty ancestor.
    world_ = p ? p->localToWorld() * local : local;
    dirty_ = false;
  }
  return world_;
}

Vec3 Transform::position() const { return Vec3(localToWorld()[3]); }

Quat Transform::rotation() const {
  const Transform* p = parent();
  return p ? p->rotation() * localRotation_ : localRotation_;
}

// Multiplies scales axis by axis and ignores rotations between the levels, so under a rotated,
// unevenly scaled parent it is only an approximation.
Vec3 Transform::lossyScale() const {
  const Transform* p = parent();
  return p ? p->lossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(const Vec3& p) {
  const Transform* par = parent();
  SetLocalPosition(par ? Vec3(par->worldToLocal() * Vec4(p, 1)) : p);
}

// Solves parent * local = q for the local rotation.
void Transform::SetRotation(const Quat& q) {
  const Transform* par = parent();
  SetLocalRotation(par ? glm::inverse(par->rotation()) * q : q);
}

}  // namespace dl
