// [SECTION] Scenes
// [SECTION] Objects
// [SECTION] Lifecycle
// [SECTION] Frame
#include "engine/scene/World.h"

#include <algorithm>
#include <deque>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Tween.h"

namespace dl {
namespace {

World* gCurrent = nullptr;
// One loader shared by all worlds, built on first use, so it can be set before a World exists.
World::SceneLoader& LoaderSlot() {
  static World::SceneLoader loader;
  return loader;
}

// Scratch lists for activation walks, one per nesting depth, reused so that
// showing and hiding objects during a race never allocates.
// A deque keeps the outer lists in place while a nested walk adds one.
struct Scratch {
  std::deque<std::vector<GameObject*>> lists;
  int depth = 0;
  // Lends the list for the current depth, emptied but with its capacity kept. Each Push needs a
  // matching Pop, or later walks use ever deeper lists.
  std::vector<GameObject*>& Push() {
    if (static_cast<int>(lists.size()) <= depth) lists.emplace_back().reserve(256);
    auto& l = lists[static_cast<size_t>(depth++)];
    l.clear();
    return l;
  }
  void Pop() { --depth; }
};
Scratch gScratch;

}  // namespace

// Linear search by source address. Null means the object lies outside the cloned tree, which lets
// a caller tell an inner reference from an outer one.
GameObject* CloneMap::Map(const GameObject* src) const {
  for (const auto& [s, d] : objects)
    if (s == src) return d;
  return nullptr;
}

// The initialiser saves the current world before the body replaces it, so worlds can nest. The
// template scene is made as not running, so its active() stays false and objects created in it are
// not woken.
World::World() : templates_(std::make_unique<Scene>("<templates>", false)), previous_(gCurrent) {
  gCurrent = this;
  live_.reserve(4096);
  startQueue_.reserve(1024);
  destroyQueue_.reserve(256);
  Time::Reset();
  Tweens::Clear();
}

World::~World() {
  // Routines and tweens end first, while the objects they belong to still exist.
  RoutineScheduler::Clear();
  Tweens::Clear();
  // Scenes delete their objects; no lifecycle calls run at shutdown except OnDestroy.
  for (auto& s : scenes_)
    for (GameObject* g : s->roots()) DeliverDestroy(*g);
  // Objects are deleted only after every scene has had its OnDestroy calls, so a callback can
  // still reach objects of another scene.
  scenes_.clear();
  templates_.reset();
  Resources::ClearCache();
  if (gCurrent == this) gCurrent = previous_;
}

// A world must exist, since the pointer is not checked; Exists() tells.
World& World::Get() { return *gCurrent; }
bool World::Exists() { return gCurrent != nullptr; }

void World::SetSceneLoader(SceneLoader loader) { LoaderSlot() = std::move(loader); }
const World::SceneLoader& World::sceneLoader() { return LoaderSlot(); }

// =============================================================================
// [SECTION] Scenes
// =============================================================================

Scene& World::CreateScene(const std::string& name, bool activate) {
  scenes_.push_back(std::make_unique<Scene>(name, true));
  Scene& s = *scenes_.back();
  s.activated_ = activate;
  if (!activeScene_) activeScene_ = &s;
  return s;
}

// The flag is set before the walk, so an object that an Awake creates here already sees an active
// scene. The activeInHierarchy test then keeps a root from being activated twice.
void World::ActivateScene(Scene& scene) {
  if (scene.activated_) return;
  scene.activated_ = true;
  // Roots added during activation activate themselves; walk a copy.
  std::vector<GameObject*> roots = scene.roots();
  for (GameObject* g : roots)
    if (g->activeSelf() && !g->activeInHierarchy()) NotifyBecameActive(*g);
}

Scene* World::FindScene(const std::string& name) const {
  for (const auto& s : scenes_)
    if (s->name() == name) return s.get();
  return nullptr;
}

Scene& World::activeScene() {
  // There is always a scene to return: one is created when none exists or when unloading left none
  // to choose.
  if (!activeScene_) CreateScene("Untitled");
  return *activeScene_;
}

bool World::UnloadScene(Scene& scene) {
  if (inFrame_) {
    Log::Error("scene \"%s\" is not unloaded during the frame's updates; SceneManager::UnloadScene defers it",
               scene.name().c_str());
    return false;
  }
  // Systems hear of the unload while the scene and its objects are still whole.
  ForEachSystem([&](EngineSystem& sys) { sys.OnSceneUnloaded(scene); });
  // DestroyNow takes each root out of the scene's own list, so the loop needs a copy.
  std::vector<GameObject*> roots = scene.roots();
  for (GameObject* g : roots) DestroyNow(g);
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& p) { return p.get() == &scene; });
  if (activeScene_ == &scene) activeScene_ = nullptr;
  if (dontDestroy_ == &scene) dontDestroy_ = nullptr;
  if (it != scenes_.end()) scenes_.erase(it);
  // The first remaining scene takes over, but not the one for kept objects. If that is the only
  // one left, activeScene_ stays null and activeScene() creates a new scene when asked.
  for (auto& s : scenes_)
    if (!activeScene_ && s.get() != dontDestroy_) activeScene_ = s.get();
  return true;
}

void World::DontDestroyOnLoad(GameObject& root) {
  if (root.parent()) {
    Log::Warn("DontDestroyOnLoad only works for root objects (\"%s\")", root.name().c_str());
    return;
  }
  if (!dontDestroy_) {
    Scene* keep = activeScene_;
    dontDestroy_ = &CreateScene("DontDestroyOnLoad");
    activeScene_ = keep ? keep : dontDestroy_;
  }
  if (root.scene() == dontDestroy_) return;
  // Only the root list and scene pointers change: no lifecycle call runs and the active state is
  // left as it is.
  if (root.scene()) root.scene()->RemoveRoot(&root);
  dontDestroy_->AddRoot(&root);
  struct Walk {
    static void Set(GameObject& g, Scene* s) {
      g.scene_ = s;
      for (GameObject* c : g.children()) Set(*c, s);
    }
  };
  // Every object stores its own scene pointer, so the whole subtree has to be updated.
  Walk::Set(root, dontDestroy_);
}

// =============================================================================
// [SECTION] Objects
// =============================================================================

GameObject* World::CreateObject(const std::string& name, Scene* scene) {
  Scene& s = scene ? *scene : activeScene();
  auto* g = new GameObject(name);
  g->scene_ = &s;
  s.AddRoot(g);
  // In a scene that is not yet active the object stays inactive until ActivateScene walks the
  // roots.
  if (s.active()) NotifyBecameActive(*g);
  return g;
}

GameObject* World::CreateChild(GameObject& parent, const std::string& name) {
  auto* g = new GameObject(name);
  g->parent_ = &parent;
  g->scene_ = parent.scene_;
  parent.children_.push_back(g);
  if (parent.activeInHierarchy()) NotifyBecameActive(*g);
  return g;
}

// First pass of Instantiate: copies objects and local transforms without components, and records
// each source and copy pair, parents before children. The copies have no scene yet.
GameObject* World::CloneTree(const GameObject& src, CloneMap& map) {
  auto* g = new GameObject(src.name());
  g->layer_ = src.layer_;
  g->activeSelf_ = src.activeSelf_;
  g->transform.localPosition_ = src.transform.localPosition_;
  g->transform.localRotation_ = src.transform.localRotation_;
  g->transform.localScale_ = src.transform.localScale_;
  map.objects.emplace_back(&src, g);
  for (GameObject* c : src.children_) {
    GameObject* cc = CloneTree(*c, map);
    cc->parent_ = g;
    g->children_.push_back(cc);
  }
  return g;
}

// Second pass: creates empty components of the same types in the same order. The field copy pairs
// them by index, so component 2 of the source must be component 2 of the copy.
void World::CopyComponents(const GameObject& src, CloneMap& map) {
  GameObject* dst = map.Map(&src);
  for (const auto& c : src.components_) {
    std::unique_ptr<Component> copy(c->Type().create());
    copy->gameObject_ = dst;
    dst->components_.push_back(std::move(copy));
  }
  for (GameObject* c : src.children_) CopyComponents(*c, map);
}

GameObject* World::Instantiate(const GameObject& source, GameObject* parent, bool worldPositionStays,
                               Scene* rootScene) {
  // Three passes, because a field may refer to something later in the tree: when a parent's
  // component names a child, the child's copy must already be in the map.
  CloneMap map;
  GameObject* copy = CloneTree(source, map);
  CopyComponents(source, map);
  // Fields last, once every object and component of the copy exists.
  for (const auto& [s, d] : map.objects)
    for (size_t i = 0; i < s->components_.size(); ++i) d->components_[i]->CopyFrom(*s->components_[i], map);

  // The parent's scene wins over rootScene, which counts only for a copy without a parent.
  Scene* scene = parent ? parent->scene_ : (rootScene ? rootScene : &activeScene());
  copy->scene_ = scene;
  struct Walk {
    static void Set(GameObject& g, Scene* s) {
      g.scene_ = s;
      for (GameObject* c : g.children_) Set(*c, s);
    }
  };
  Walk::Set(*copy, scene);
  if (parent) {
    copy->parent_ = parent;
    parent->children_.push_back(copy);
  } else {
    scene->AddRoot(copy);
  }
  // A new transform starts out dirty; clearing the flag lets MarkDirty act on it as on a clean
  // one.
  copy->transform.dirty_ = false;
  copy->transform.MarkDirty();
  if (worldPositionStays && parent) {
    // Keep the source's world pose under the new parent.
    copy->transform.SetPosition(source.transform.position());
    // Only position and rotation are matched. The copied local scale stays, so a scaled parent
    // changes the world size.
    copy->transform.SetRotation(source.transform.rotation());
  }
  // Activation comes last, so Awake sees copied fields, the final parent and the scene.
  const bool active = copy->activeSelf_ && (parent ? parent->activeInHierarchy() : scene->active());
  if (active) NotifyBecameActive(*copy);
  return copy;
}

// During a frame the object is only queued and stays usable until the deferred destruction.
// Outside one it is deleted before this returns, so the caller's pointer is then dead. Null and
// repeated calls do nothing.
void World::Destroy(GameObject* obj) {
  if (!obj || obj->pendingDestroy_) return;
  if (!inFrame_) {
    DestroyNow(obj);
    return;
  }
  obj->pendingDestroy_ = true;
  destroyQueue_.push_back(obj);
}

void World::Destroy(Component* comp) {
  if (!comp || comp->pendingDestroy_) return;
  comp->pendingDestroy_ = true;
  if (inFrame_) {
    destroyComponentQueue_.push_back(comp);
    return;
  }
  destroyComponentQueue_.push_back(comp);
  // Outside a frame the component goes through the same queue, so its teardown is written only
  // once.
  FlushDestroyed();
}

// Children get their calls before their parent. A component that never had Awake gets no
// OnDestroy, and clearing awoken_ keeps a second walk from delivering it again.
void World::DeliverDestroy(GameObject& obj) {
  for (GameObject* c : obj.children_) DeliverDestroy(*c);
  for (auto& c : obj.components_) {
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) RoutineScheduler::StopAll(*b);
    if (c->awoken_) {
      c->awoken_ = false;
      c->OnDestroy();
    }
  }
}

void World::DestroyNow(GameObject* obj) {
  // Deactivation comes first, so OnDisable precedes OnDestroy and both run while the subtree is
  // still linked and intact.
  if (obj->activeInHierarchy_) NotifyBecameInactive(*obj);
  DeliverDestroy(*obj);
  if (obj->parent_) {
    auto& sib = obj->parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), obj));
    obj->parent_ = nullptr;
  } else if (obj->scene_) {
    obj->scene_->RemoveRoot(obj);
  }
  // Anything of this subtree still queued must not be destroyed twice.
  for (auto& q : destroyQueue_)
    if (q && (q == obj || q->IsChildOf(obj))) q = nullptr;
  // Entries are nulled rather than erased; FlushDestroyed skips nulls.
  for (auto& q : destroyComponentQueue_)
    if (q && (&q->gameObject() == obj || q->gameObject().IsChildOf(obj))) q = nullptr;
  delete obj;
}

void World::FlushDestroyed() {
  // Callbacks may queue more destruction during the flush, so both queues are checked again until
  // empty. Components waiting in the queue go before each object.
  while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
    while (!destroyComponentQueue_.empty()) {
      Component* c = destroyComponentQueue_.back();
      destroyComponentQueue_.pop_back();
      if (!c) continue;
      GameObject& g = c->gameObject();
      if (c->live_) {
        // Cleared before the callbacks, so code they trigger no longer sees the component as live.
        c->live_ = false;
        c->OnLeftLive();
        c->OnDisable();
      }
      if (auto* b = dynamic_cast<Behaviour*>(c)) RoutineScheduler::StopAll(*b);
      if (c->awoken_) c->OnDestroy();
      // The position is looked up only now, because the callbacks may have changed the component
      // list.
      auto it = std::find_if(g.components_.begin(), g.components_.end(), [&](auto& p) { return p.get() == c; });
      if (it != g.components_.end()) g.components_.erase(it);
    }
    // When only components were queued there is no object to take, and back() on an empty queue
    // would be invalid.
    if (destroyQueue_.empty()) break;
    GameObject* g = destroyQueue_.back();
    destroyQueue_.pop_back();
    if (g) DestroyNow(g);
  }
}

// Depth first, parent before children. An inactive object ends the search of its branch, since
// nothing below it can be active.
static GameObject* FindActiveIn(GameObject& g, const std::string& name) {
  if (!g.activeInHierarchy()) return nullptr;
  if (g.name() == name) return &g;
  for (GameObject* c : g.children())
    if (GameObject* r = FindActiveIn(*c, name)) return r;
  return nullptr;
}

GameObject* World::FindActive(const std::string& name) const {
  for (const auto& s : scenes_)
    for (GameObject* r : s->roots())
      if (GameObject* g = FindActiveIn(*r, name)) return g;
  return nullptr;
}

// "Car/Body/Wheel" looks for the root "Car", then passes "Body/Wheel" to its Find. Inactive roots
// count too. If the rest of the path fails in one scene, the next scene is tried.
GameObject* World::FindByPath(const std::string& path) const {
  const size_t slash = path.find('/');
  const std::string root = path.substr(0, slash);
  for (const auto& s : scenes_)
    if (GameObject* r = s->FindRoot(root)) {
      if (slash == std::string::npos) return r;
      if (GameObject* g = r->Find(std::string_view(path).substr(slash + 1))) return g;
    }
  return nullptr;
}

// =============================================================================
// [SECTION] Lifecycle
// =============================================================================

static void CollectBecomingActive(GameObject& g, std::vector<GameObject*>& out) {
  // A child switched off itself keeps its whole branch out, even when its parent becomes active.
  if (!g.activeSelf()) return;
  out.push_back(&g);
  for (GameObject* c : g.children()) CollectBecomingActive(*c, out);
}

static void CollectActive(GameObject& g, std::vector<GameObject*>& out) {
  if (!g.activeInHierarchy()) return;
  out.push_back(&g);
  for (GameObject* c : g.children()) CollectActive(*c, out);
}

void World::NotifyBecameActive(GameObject& root) {
  auto& list = gScratch.Push();
  CollectBecomingActive(root, list);
  // The whole subtree is marked before the first callback, so an Awake already sees its children
  // as active.
  for (GameObject* g : list) g->activeInHierarchy_ = true;
  // Parents first; each component gets Awake (once) then OnEnable.
  for (size_t i = 0; i < list.size(); ++i) {
    GameObject* g = list[i];
    // Walked by index with the size read each time, because a callback may add components to this
    // object.
    for (size_t k = 0; k < g->components_.size(); ++k) {
      // An earlier callback may have switched the object off again; its remaining components then
      // wait for the next activation.
      if (!g->activeInHierarchy_) break;
      Component* c = g->components_[k].get();
      if (!c->awoken_) {
        // Set before the call, so an activation nested inside Awake does not run it again.
        c->awoken_ = true;
        c->Awake();
      }
      // Tested after Awake, which may have disabled the component, hidden the object or asked for
      // destruction.
      if (c->enabled_ && !c->live_ && g->activeInHierarchy_ && !c->pendingDestroy_) {
        c->live_ = true;
        c->OnEnable();
        // OnEnable may disable its own component, which must then not be announced as live.
        if (c->live_) c->OnBecameLive();
      }
    }
  }
  gScratch.Pop();
}

void World::NotifyBecameInactive(GameObject& root) {
  auto& list = gScratch.Push();
  CollectActive(root, list);
  for (GameObject* g : list) g->activeInHierarchy_ = false;
  // Children first.
  for (size_t i = list.size(); i-- > 0;) {
    GameObject* g = list[i];
    for (size_t k = g->components_.size(); k-- > 0;) {
      Component* c = g->components_[k].get();
      // Outside the live_ test on purpose of order: routines of a disabled behaviour stop here
      // too.
      if (auto* b = dynamic_cast<Behaviour*>(c)) RoutineScheduler::StopAll(*b);
      if (c->live_) {
        c->live_ = false;
        c->OnLeftLive();
        c->OnDisable();
      }
    }
  }
  gScratch.Pop();
}

// Awake runs here without a check of the object's active state; only OnEnable depends on it. The
// flags are set before the calls, as in NotifyBecameActive.
void World::NotifyComponentAdded(Component& c) {
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
  }
  if (c.enabled_ && !c.live_ && c.gameObject().activeInHierarchy()) {
    c.live_ = true;
    c.OnEnable();
    if (c.live_) c.OnBecameLive();
  }
}

void World::AddLive(Behaviour& b) {
  b.liveIndex_ = static_cast<int>(live_.size());
  live_.push_back(&b);
  // Start happens once in a lifetime, so a behaviour that is enabled again after it is not queued.
  if (!b.started_) startQueue_.push_back(&b);
}

void World::RemoveLive(Behaviour& b) {
  if (b.liveIndex_ >= 0 && b.liveIndex_ < static_cast<int>(live_.size()) && live_[static_cast<size_t>(b.liveIndex_)] == &b) {
    // Leaves a hole instead of shifting entries, so a walk in progress keeps its indices and the
    // stored liveIndex_ values stay right.
    live_[static_cast<size_t>(b.liveIndex_)] = nullptr;
    liveHoles_ = true;
  }
  b.liveIndex_ = -1;
  // Dropped from the queue as well; AddLive queues it afresh if it goes live again before its
  // Start, so it is not listed twice.
  for (auto& s : startQueue_)
    if (s == &b) s = nullptr;
}

// Closes the holes in order and rewrites the stored indices: [A, null, C] becomes [A, C] and C
// moves from 2 to 1. Not done in a frame, where passes walk live_ by index.
void World::CompactLive() {
  if (!liveHoles_ || inFrame_) return;
  size_t w = 0;
  for (size_t r = 0; r < live_.size(); ++r)
    if (Behaviour* b = live_[r]) {
      b->liveIndex_ = static_cast<int>(w);
      live_[w++] = b;
    }
  live_.resize(w);
  liveHoles_ = false;
}

int World::liveBehaviourCount() const {
  int n = 0;
  for (Behaviour* b : live_) n += b != nullptr;
  return n;
}

// =============================================================================
// [SECTION] Frame
// =============================================================================

void World::AddSystem(EngineSystem* system) {
  // Systems are called in the order they were added; adding one twice has no effect.
  if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}

void World::RemoveSystem(EngineSystem* system) {
  auto it = std::find(systems_.begin(), systems_.end(), system);
  if (it == systems_.end()) return;
  // A walk in progress keeps its indices: leave a hole, compacted after it.
  if (systemWalks_ > 0) {
    *it = nullptr;
    systemHoles_ = true;
  } else {
    systems_.erase(it);
  }
}

// Calls `fn` on every system registered when the walk began. A system added
// by one of them (a scene switch activating a recorder, say) joins from the
// next walk; one removed is skipped. The list may grow under the walk, so it
// is walked by index, never by iterator.
template <typename Fn>
void World::ForEachSystem(Fn&& fn) {
  ++systemWalks_;
  const size_t n = systems_.size();
  for (size_t i = 0; i < n; ++i)
    if (EngineSystem* s = systems_[i]) fn(*s);
  // Walks can nest, so only the outermost one may close the holes.
  if (--systemWalks_ == 0 && systemHoles_) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), nullptr), systems_.end());
    systemHoles_ = false;
  }
}

void World::SendApplicationPause(bool paused) {
  ForEachSystem([&](EngineSystem& s) { s.OnApplicationPause(paused); });
  // The count is fixed here, so behaviours that go live during the calls are not told. There is no
  // started_ test: one still waiting for Start does get the call.
  const size_t n = live_.size();
  for (size_t i = 0; i < n; ++i)
    if (Behaviour* b = live_[i]) b->OnApplicationPause(paused);
}

void World::Tick(float unscaledDt) {
  // From here until the flush is over, Destroy only queues, UnloadScene refuses and live_ is not
  // compacted.
  inFrame_ = true;
  Time::BeginFrame(unscaledDt);
  ++frame_;

  // 1. Input events and pointer handlers.
  ForEachSystem([](EngineSystem& s) { s.BeginFrame(); });
  ForEachSystem([](EngineSystem& s) { s.ProcessInput(); });

  // 2. First-frame calls, for behaviours that became live before this frame.
  {
    // Behaviours that go live during these calls land behind n and start next frame: with 3 queued
    // and 1 added, the first 3 are erased and 1 stays.
    const size_t n = startQueue_.size();
    for (size_t i = 0; i < n; ++i) {
      Behaviour* b = startQueue_[i];
      // A skipped behaviour is still erased from the queue below; AddLive queues it again when it
      // next goes live.
      if (!b || b->started_ || !b->isActiveAndEnabled()) continue;
      b->started_ = true;
      b->Start();
    }
    startQueue_.erase(startQueue_.begin(), startQueue_.begin() + static_cast<long>(n));
  }

  // 3. Physics step and its contacts.
  ForEachSystem([](EngineSystem& s) { s.Step(Time::deltaTime()); });

  // 4. Every-frame updates.
  {
    // A behaviour enabled again during this pass sits past n, so it does not get a second Update.
    const size_t n = live_.size();
    for (size_t i = 0; i < n; ++i) {
      Behaviour* b = live_[i];
      if (b && b->started_) b->Update();
    }
  }

  // 5. Routines that resume this frame.
  RoutineScheduler::RunPass(frame_);

  // 6. Value animations.
  Tweens::RunPass(frame_);

  // 7. After all updates.
  {
    // The count is taken again, so a started behaviour that was enabled again during Update still
    // gets LateUpdate.
    const size_t n = live_.size();
    for (size_t i = 0; i < n; ++i) {
      Behaviour* b = live_[i];
      if (b && b->started_) b->LateUpdate();
    }
  }

  // 8. Deferred destruction.
  FlushDestroyed();
  // Cleared before CompactLive, which does nothing during a frame, and before EndFrame, where
  // systems may unload scenes.
  inFrame_ = false;
  CompactLive();

  // 9. Drawing.
  ForEachSystem([](EngineSystem& s) { s.Draw(); });
  ForEachSystem([](EngineSystem& s) { s.EndFrame(Time::unscaledDeltaTime()); });
}

}  // namespace dl
