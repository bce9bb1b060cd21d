// The base of everything attached to a scene object: colliders, renderers,
// widgets and behaviours. Owned by its GameObject; the engine calls its
// lifecycle hooks (see Behaviour.h for the order). Its fields are declared
// once (DescribeFields) so scene and template files can set them.
#pragma once

#include <vector>

namespace dl {

class GameObject;
class Transform;
class ComponentType;
struct CloneMap;

class Component {
 public:
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  virtual const ComponentType& Type() const = 0;

  // True when the component is enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const { return live_; }
  bool enabled() const { return enabled_; }
  // Enabling or disabling delivers OnEnable/OnDisable when the object is active.
  void SetEnabled(bool on);

  // Lifecycle hooks every component may use.
  virtual void Awake() {}      // once, when first active in the hierarchy (or added to an active object)
  virtual void OnEnable() {}   // each time it becomes active and enabled
  virtual void OnDisable() {}  // each time it stops being active and enabled
  virtual void OnDestroy() {}  // once, before deletion, only if Awake ran

  // Copies this component's state from `src` when a template is instantiated.
  // The default copies every described field, remapping references to objects
  // inside the copied tree. Override to copy state that has no field.
  virtual void CopyFrom(const Component& src, const CloneMap& map);

 protected:
  Component() = default;
  // Behaviours join the update lists; the engine tells them through these.
  virtual void OnBecameLive() {}
  virtual void OnLeftLive() {}

 private:
  friend class GameObject;
  friend class World;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;        // OnEnable delivered and not yet OnDisable
  bool pendingDestroy_ = false;
};

}  // namespace dl
