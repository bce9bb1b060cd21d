// A game behaviour: a component the engine calls every frame.
//
// Lifecycle of a component, in this order:
//   Awake        once, when its object first becomes active in the hierarchy
//                (or at once when added to, or instantiated under, an active object)
//   OnEnable     each time it becomes enabled and active in the hierarchy
//   Start        once, at the first frame after it became live, before its first Update
//   Update       every frame while live
//   LateUpdate   every frame, after all updates, routines and value animations
//   OnTriggerEnter(other)  when its object's collider first touches a trigger (or the reverse)
//   OnApplicationPause(p)  when the application is paused (true) or resumed (false)
//   OnDisable    each time it stops being live (children before parents); its routines end
//   OnDestroy    once, before deletion at the end of the frame in which Destroy was called
//
// One frame (World::Tick): input events and pointer handlers; Start calls;
// the physics step and its contacts; Update; the routines that resume this
// frame; value animations; LateUpdate; deferred destruction; drawing.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Routine.h"

namespace dl {

class Collider;

class Behaviour : public Component {
 public:
  ~Behaviour() override;
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnApplicationPause(bool paused) {}

  // Starts a routine on this behaviour: it runs at once to its first wait.
  // Refused (with a log line, returning an empty handle) on an inactive object.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle& handle);
  void StopAllRoutines();
  bool started() const { return started_; }

 protected:
  void OnBecameLive() override;
  void OnLeftLive() override;

 private:
  friend class World;
  bool started_ = false;
  int liveIndex_ = -1;  // slot in the world's update list
};

}  // namespace dl
