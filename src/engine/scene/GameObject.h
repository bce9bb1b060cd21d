// A scene object: name, layer, own active flag, ordered children and
// components. Owns its children and components. Scenes own root objects;
// templates live in a store that is never active. Structural changes made
// while the engine walks the tree are safe: destruction is deferred to the
// end of the frame (World::Destroy).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace dl {

class Scene;

class GameObject {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Transform transform{*this};

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }
  uint32_t instanceId() const { return id_; }
  // From the object's place in its scene (the names from its root down),
  // mixed with the run's seed salt: the same object gets the same code in
  // every run, whatever else the scene creates before it. Objects of the same
  // path share it.
  int32_t GetHashCode() const;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Activating delivers Awake/OnEnable down the subtree (parents first);
  // deactivating delivers OnDisable (children first) and ends its routines.
  void SetActive(bool on);

  GameObject* parent() const { return parent_; }
  Scene* scene() const { return scene_; }
  const std::vector<GameObject*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  GameObject* child(int i) const { return children_.at(static_cast<size_t>(i)); }
  int siblingIndex() const;
  // Re-parents (nullptr: becomes a root of its scene). worldPositionStays
  // keeps the world pose; otherwise the local pose is kept.
  void SetParent(GameObject* newParent, bool worldPositionStays = true);
  // Direct or indirect child by slash path ("a/b/c"), active or not.
  GameObject* Find(std::string_view path) const;
  // First descendant (depth first) with this name, active or not.
  GameObject* FindDeep(std::string_view name) const;
  bool IsChildOf(const GameObject* ancestor) const;
  bool pendingDestroy() const { return pendingDestroy_; }

  // Components.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* AddComponent();
  Component* AddComponent(const ComponentType& type);
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  void GetComponents(std::vector<T*>& out) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;

 private:
  friend class World;
  friend class Scene;
  friend class Component;
  Component* Attach(std::unique_ptr<Component> c);
  template <class T, class Out>
  static void CollectInChildren(const GameObject& g, Out& out, bool includeInactive, bool firstOnly);

  std::string name_;
  int layer_ = 0;
  uint32_t id_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool pendingDestroy_ = false;
  GameObject* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<GameObject*> children_;  // owned
  std::vector<std::unique_ptr<Component>> components_;
};

// =============================================================================
// [SECTION] Templates
// =============================================================================

template <class T>
T* GameObject::AddComponent() {
  static_assert(std::is_base_of_v<Component, T>);
  return static_cast<T*>(Attach(std::make_unique<T>()));
}

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T, class Out>
void GameObject::CollectInChildren(const GameObject& g, Out& out, bool includeInactive, bool firstOnly) {
  if (!includeInactive && !g.activeInHierarchy_) return;
  for (const auto& c : g.components_)
    if (auto* t = dynamic_cast<T*>(c.get())) {
      out.push_back(t);
      if (firstOnly) return;
    }
  for (GameObject* ch : g.children_) {
    CollectInChildren<T>(*ch, out, includeInactive, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  struct One {
    T* v = nullptr;
    void push_back(T* t) { v = t; }
    bool empty() const { return v == nullptr; }
  } one;
  // The object itself counts even when inactive (as a query on a template).
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  for (GameObject* ch : children_) {
    CollectInChildren<T>(*ch, one, includeInactive, true);
    if (one.v) return one.v;
  }
  return nullptr;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const GameObject* g = this; g; g = g->parent_)
    if (T* t = g->GetComponent<T>()) return t;
  return nullptr;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const {
  out.clear();
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  out.clear();
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  for (GameObject* ch : children_) CollectInChildren<T>(*ch, out, includeInactive, false);
}

}  // namespace dl
