// The engine's world: running scenes, the template store, object creation,
// instantiation and deferred destruction, the update lists, and the frame
// (Tick). One world per process; the runner creates it, tests make their own.
//
// Frame order: input events and pointer handlers; Start calls; the physics
// step and its contacts; Update; routines; value animations; LateUpdate;
// deferred destruction; drawing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace dl {

class Behaviour;
class Component;
class ComponentType;
class GameObject;
class Scene;

// A part of the engine that runs at a fixed point of the frame (physics,
// pointer dispatch, drawing, audio). Registered with World::AddSystem.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void BeginFrame() {}            // first in the frame: read the input queue
  virtual void ProcessInput() {}          // after the input queue is read
  virtual void Step(float scaledDt) {}    // the physics point of the frame
  virtual void Draw() {}                  // last
  virtual void EndFrame(float unscaledDt) {}
  virtual void OnSceneUnloaded(Scene& scene) {}
  virtual void OnApplicationPause(bool paused) {}
};

// Copy map used while instantiating: source object -> copy.
struct CloneMap {
  std::vector<std::pair<const GameObject*, GameObject*>> objects;
  GameObject* Map(const GameObject* src) const;  // nullptr if outside the copy
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World& Get();  // the current world (the last one made and not destroyed)
  static bool Exists();

  // ---- scenes ----
  // A running scene made empty (objects are added to it by code or a loader).
  // `activate` false: a loader fills it first, then ActivateScene.
  Scene& CreateScene(const std::string& name, bool activate = true);
  // Activates a scene made inactive by a loader: delivers Awake/OnEnable.
  void ActivateScene(Scene& scene);
  Scene* FindScene(const std::string& name) const;
  // The scene new objects go to by default (the first running one).
  Scene& activeScene();
  void SetActiveScene(Scene& s) { activeScene_ = &s; }
  // Destroys every object of the scene at once. Refused (false, one error
  // line) while the frame walks its behaviours, whose lists it would cut;
  // SceneManager::UnloadScene defers to the frame's end instead.
  bool UnloadScene(Scene& scene);
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
  // Objects moved here survive scene unloads.
  void DontDestroyOnLoad(GameObject& root);
  // Never running: templates live here.
  Scene& templateStore() { return *templates_; }

  // ---- objects ----
  // A new root object in `scene` (default: the active scene), active.
  GameObject* CreateObject(const std::string& name, Scene* scene = nullptr);
  // A new object under `parent` (may be in the template store).
  GameObject* CreateChild(GameObject& parent, const std::string& name);
  // Deep copy of `source` (a template or a live object) under `parent`
  // (nullptr: a root of the active scene). The copy is made whole, fields and
  // references remapped, before any Awake runs.
  // `scene` picks the scene of a root copy (default: the active scene).
  GameObject* Instantiate(const GameObject& source, GameObject* parent = nullptr, bool worldPositionStays = false,
                          Scene* scene = nullptr);
  // Deferred to the end of the frame (immediately when no frame is running).
  void Destroy(GameObject* obj);
  void Destroy(Component* comp);
  // First active object of that name in the running scenes (depth first).
  GameObject* FindActive(const std::string& name) const;
  // First object (active or not) by path from a root: "Canvas/Lobby/PlayBtn".
  GameObject* FindByPath(const std::string& path) const;

  // ---- frame ----
  void AddSystem(EngineSystem* system);
  void RemoveSystem(EngineSystem* system);
  const std::vector<EngineSystem*>& systems() const { return systems_; }
  // Runs one frame of `unscaledDt` seconds (capped by Time at 1/3 s).
  void Tick(float unscaledDt);
  bool inFrame() const { return inFrame_; }
  // Delivers OnApplicationPause to every live behaviour.
  void SendApplicationPause(bool paused);
  uint64_t frameCount() const { return frame_; }
  int liveBehaviourCount() const;

  // ---- used by GameObject and Component ----
  void NotifyBecameActive(GameObject& root);  // subtree became active in hierarchy
  void NotifyBecameInactive(GameObject& root);
  void NotifyComponentAdded(Component& c);
  void AddLive(Behaviour& b);
  void RemoveLive(Behaviour& b);
  // Scene content loaded by name: the JSON scene loader registers itself here.
  using SceneLoader = std::function<bool(World&, const std::string& name, Scene& into, std::string& error)>;
  static void SetSceneLoader(SceneLoader loader);
  static const SceneLoader& sceneLoader();

 private:
  void DestroyNow(GameObject* obj);
  void DeliverDestroy(GameObject& obj);
  void FlushDestroyed();
  void CompactLive();
  template <typename Fn>
  void ForEachSystem(Fn&& fn);
  GameObject* CloneTree(const GameObject& src, CloneMap& map);
  void CopyComponents(const GameObject& src, CloneMap& map);

  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Scene> templates_;
  Scene* activeScene_ = nullptr;
  Scene* dontDestroy_ = nullptr;
  std::vector<Behaviour*> live_;  // update list in order of becoming live; nullptr = removed
  std::vector<Behaviour*> startQueue_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<Component*> destroyComponentQueue_;
  std::vector<EngineSystem*> systems_;  // nullptr = removed during a walk
  int systemWalks_ = 0;
  bool systemHoles_ = false;
  bool inFrame_ = false;
  bool liveHoles_ = false;
  uint64_t frame_ = 0;
  World* previous_ = nullptr;
};

// Shorthands used by game code.
inline GameObject* Instantiate(const GameObject& source, GameObject* parent = nullptr) {
  return World::Get().Instantiate(source, parent);
}
inline void Destroy(GameObject* obj) { World::Get().Destroy(obj); }

}  // namespace dl
