// Position, rotation and scale of a GameObject, local to its parent and in
// world space. Left-handed world (x right, y up, z forward); Euler angles in
// degrees, roll (z) then pitch (x) then yaw (y); angles read in [0, 360).
// The world matrix is cached and recomputed lazily after any change above it.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace dl {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  GameObject& gameObject() const { return *owner_; }
  Transform* parent() const;

  // Local space (relative to the parent).
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return QuatToEuler(localRotation_); }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(EulerToQuat(e)); }
  void SetLocalScale(const Vec3& s);

  // World space.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return QuatToEuler(rotation()); }
  Vec3 lossyScale() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  void SetEulerAngles(const Vec3& e) { SetRotation(EulerToQuat(e)); }
  void Translate(const Vec3& worldDelta) { SetPosition(position() + worldDelta); }

  // World axes of this object.
  Vec3 forward() const { return glm::normalize(rotation() * Vec3(0, 0, 1)); }
  Vec3 right() const { return glm::normalize(rotation() * Vec3(1, 0, 0)); }
  Vec3 up() const { return glm::normalize(rotation() * Vec3(0, 1, 0)); }

  const Mat4& localToWorld() const;
  Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
  Vec3 TransformPoint(const Vec3& local) const { return Vec3(localToWorld() * Vec4(local, 1)); }
  Vec3 InverseTransformPoint(const Vec3& world) const { return Vec3(worldToLocal() * Vec4(world, 1)); }
  Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
  Vec3 InverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }

  // Counts every change of this transform's world matrix (colliders and
  // renderers compare it to skip unchanged objects).
  unsigned version() const;
  // Counts changes of this transform's own local values and of its parent
  // link, not of anything above it (the physics compares these along a
  // chain to tell a collider that stays still within a moving frame).
  unsigned localVersion() const { return localVersion_; }
  // Counts every such change of any transform: while it stands still, no
  // localVersion() has moved.
  static uint64_t localChanges() { return localChanges_; }

 private:
  friend class GameObject;
  friend class World;
  void MarkDirty();

  GameObject* owner_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  mutable Mat4 world_{1.0f};
  mutable bool dirty_ = true;
  mutable unsigned version_ = 0;
  unsigned localVersion_ = 0;
  static inline uint64_t localChanges_ = 0;  // the game's one thread moves transforms
};

}  // namespace dl
