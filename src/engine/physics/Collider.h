// The base of every collider: the trigger flag, the world-space box and the
// body it belongs to. Physics (Physics.h) owns the simulated shape; a collider
// only describes it and follows its object's transform, scale included.
// Read by the physics step, ray casts and anyone measuring a piece of scenery.
#pragma once

#include "engine/mesh/Mesh.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace dl {

class Physics;
class Rigidbody;
struct ColliderEntry;

enum class ColliderShape { Box, Sphere, Mesh };

class Collider : public Component {
 public:
  ~Collider() override;

  // A trigger is not solid: bodies pass through it and ray casts ignore it.
  // Pairs of a trigger and a collider with a body report OnTriggerEnter.
  bool isTrigger = false;

  // World-space axis-aligned box of the shape under the current transform
  // (also while disabled: it measures the shape, not the simulation).
  virtual Bounds bounds() const = 0;
  virtual ColliderShape shape() const = 0;
  // The nearest Rigidbody on this object or above it, or nullptr.
  Rigidbody* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;

  template <class C>
  static void DescribeFields(FieldTable<C>& t) {
    t.Add("isTrigger", &Collider::isTrigger);
  }

 protected:
  Collider() = default;

 private:
  friend class Physics;
  Physics* physics_ = nullptr;     // the world this collider is part of
  ColliderEntry* entry_ = nullptr;  // its state there, kept while disabled
};

}  // namespace dl
