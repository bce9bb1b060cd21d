// A rigid body: makes its object's colliders move under physics. Kinematic
// (the default for the car), it follows its transform; dynamic, the physics
// step moves the transform. Its box and sphere colliders on the same object
// give it its shape and centre of mass. Read by Physics every fixed step.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace dl {

class Physics;
struct BodyEntry;

enum class ForceMode : int {
  Force = 0,           // newtons (newton metres) applied over the next step
  Acceleration = 1,    // like Force, ignoring mass (inertia)
  Impulse = 2,         // newton seconds: an instant change of momentum
  VelocityChange = 3,  // an instant change of velocity, ignoring mass
};

class Rigidbody : public Component {
 public:
  DL_COMPONENT(Rigidbody)
  ~Rigidbody() override;

  // May be switched at any time. Switched off, the body turns dynamic from
  // its current pose with zero velocity; forces on a kinematic body are ignored.
  bool isKinematic = false;
  bool useGravity = true;
  float mass = 1.0f;                // kilograms, > 0
  float drag = 0.0f;                // linear damping, fraction per second (0..1)
  float angularDrag = 0.05f;        // angular damping, fraction per second (0..1)
  float maxAngularVelocity = 7.0f;  // radians per second; spin is clamped to it

  // Forces and torques in world axes.
  void AddForce(const Vec3& worldForce, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& worldTorque, ForceMode mode = ForceMode::Force);

  Vec3 velocity() const;         // world units per second
  Vec3 angularVelocity() const;  // radians per second, world axes
  void SetVelocity(const Vec3& v);
  void SetAngularVelocity(const Vec3& w);

  void OnEnable() override;
  void OnDisable() override;

  static void DescribeFields(FieldTable<Rigidbody>& t) {
    t.Add("isKinematic", &Rigidbody::isKinematic);
    t.Add("useGravity", &Rigidbody::useGravity);
    t.Add("mass", &Rigidbody::mass);
    t.Add("drag", &Rigidbody::drag);
    t.Add("angularDrag", &Rigidbody::angularDrag);
    t.Add("maxAngularVelocity", &Rigidbody::maxAngularVelocity);
  }

 private:
  friend class Physics;
  Physics* physics_ = nullptr;
  BodyEntry* entry_ = nullptr;
};

}  // namespace dl
