/*
 * Maintains the object tree: ownership of children and components, moves between parents and
 * scenes, activation and lookup by name. An object sits either in its parent's child list or among
 * its scene's roots, and SetParent updates the list, the scene pointer and the transform together.
 * SetActive, SetParent and Attach work out whether the object's active state is affected and leave
 * the lifecycle calls to World.
 */
#include "engine/scene/GameObject.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Tween.h"
#include "engine/scene/World.h"

namespace dl {
namespace {
uint32_t gNextId = 1;
}

GameObject::GameObject(std::string name) : name_(std::move(name)), id_(gNextId++) {}

GameObject::~GameObject() {
  Tweens::OnHostDestroyed(this);
  // The components go first, while the children still exist.
  components_.clear();
  for (GameObject* c : children_) {
    // Unlinked before deletion, so that the child's destructor does not see a parent that is half
    // destroyed.
    c->parent_ = nullptr;
    delete c;
  }
  children_.clear();
}

int32_t GameObject::GetHashCode() const {
  uint32_t h = 2166136261u;  // FNV-1a over the path, leaf first, '/' between names
  for (const GameObject* o = this; o; o = o->parent_) {
    for (const char c : o->name_) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    // The separator follows the root's name too: "Wheel" under "Car" hashes as "Wheel/Car/".
    // Without it, different splits of the same letters would collide.
    h = (h ^ static_cast<uint8_t>('/')) * 16777619u;
  }
  h ^= Random::RunSalt() * 40503u;
  h ^= h >> 15;
  return static_cast<int32_t>(h);
}

int GameObject::siblingIndex() const {
  // With neither parent nor scene this searches the object's own children, where it cannot occur,
  // so the result is -1.
  const auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots() : children_);
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

static bool PlaceIsActive(const GameObject* parent, const Scene* scene) {
  if (parent) return parent->activeInHierarchy();
  return scene && scene->active();
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  // Under an inactive parent or scene, switching on only records the wish; activeInHierarchy_
  // stays false and World is not told.
  const bool now = on && PlaceIsActive(parent_, scene_);
  if (now == activeInHierarchy_) return;
  if (now)
    World::Get().NotifyBecameActive(*this);
  else
    World::Get().NotifyBecameInactive(*this);
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
  // A null parent passes even when the object is already a root, so it is then taken out of its
  // scene's roots and added again.
  if (newParent == parent_ && newParent) return;
  // Making an object its own ancestor would form a cycle, and the recursive walks over children
  // would never end.
  if (newParent && (newParent == this || newParent->IsChildOf(this))) {
    Log::Error("cannot make \"%s\" a child of its own descendant \"%s\"", name_.c_str(), newParent->name_.c_str());
    return;
  }
  // The world pose and active state are read before relinking, since both depend on the old
  // parent.
  const Vec3 wp = transform.position();
  const Quat wr = transform.rotation();
  const bool was = activeInHierarchy_;

  Scene* targetScene = newParent ? newParent->scene_ : scene_;
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
  } else if (scene_) {
    scene_->RemoveRoot(this);
  }
  parent_ = newParent;
  if (newParent) {
    newParent->children_.push_back(this);
  } else {
    // An object that had no scene and gets no parent joins the active scene.
    if (!targetScene && World::Exists()) targetScene = &World::Get().activeScene();
    if (targetScene) targetScene->AddRoot(this);
  }
  // The whole subtree moves to the new scene.
  struct Walk {
    static void SetScene(GameObject& g, Scene* s) {
      g.scene_ = s;
      for (GameObject* c : g.children_) SetScene(*c, s);
    }
  };
  Walk::SetScene(*this, targetScene);
  transform.dirty_ = false;  // force the mark to reach the subtree
  ++transform.localVersion_;
  ++Transform::localChanges_;
  transform.MarkDirty();
  if (worldPositionStays) {
    transform.SetPosition(wp);
    transform.SetRotation(wr);
  }
  // Compared with the state before the move, so that going from one active place to another
  // triggers no lifecycle calls.
  const bool now = activeSelf_ && PlaceIsActive(parent_, scene_);
  if (now != was && World::Exists()) {
    if (now)
      World::Get().NotifyBecameActive(*this);
    else
      World::Get().NotifyBecameInactive(*this);
  }
}

GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty()) {
    // For "Body/Wheel" the first pass matches "Body" among the direct children, the second "Wheel"
    // below it. The first child with a matching name is taken, without trying a later namesake if
    // the rest of the path fails.
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (GameObject* c : cur->children_)
      if (c->name_ == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  // An empty path never leaves this object and gives null.
  return cur == this ? nullptr : const_cast<GameObject*>(cur);
}

GameObject* GameObject::FindDeep(std::string_view n) const {
  for (GameObject* c : children_) {
    // Depth first: a match deep under the first child wins over a direct child further down the
    // list.
    if (c->name_ == n) return c;
    if (GameObject* g = c->FindDeep(n)) return g;
  }
  return nullptr;
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
  for (const GameObject* p = parent_; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

Component* GameObject::AddComponent(const ComponentType& type) {
  return Attach(std::unique_ptr<Component>(type.create()));
}

Component* GameObject::Attach(std::unique_ptr<Component> c) {
  c->gameObject_ = this;
  Component* raw = c.get();
  // The owner is set and the component stored before World is told, so that hooks run from there
  // can already reach the object and find the component on it.
  components_.push_back(std::move(c));
  if (activeInHierarchy_ && World::Exists()) World::Get().NotifyComponentAdded(*raw);
  return raw;
}

}  // namespace dl
