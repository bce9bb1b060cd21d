// A scene: a named set of root objects, loaded from a scene file by name and
// run by the World, or the template store (never running, never active).
#pragma once

#include <string>
#include <vector>

namespace dl {

class GameObject;

class Scene {
 public:
  explicit Scene(std::string name, bool running) : name_(std::move(name)), running_(running) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  bool running() const { return running_; }
  // Running and activated: its active objects are active in the hierarchy.
  bool active() const { return running_ && activated_; }
  const std::vector<GameObject*>& roots() const { return roots_; }
  // First root (active or not) with this name.
  GameObject* FindRoot(const std::string& name) const;

 private:
  friend class World;
  friend class GameObject;
  void AddRoot(GameObject* g);
  void RemoveRoot(GameObject* g);

  std::string name_;
  bool running_;
  bool activated_ = false;
  std::vector<GameObject*> roots_;  // owned
};

}  // namespace dl
