/*
 * Maintains the root objects a scene owns: deletes them with the scene, finds them by exact name,
 * and adds or drops entries.
 */
#include "engine/scene/Scene.h"

#include <algorithm>

#include "engine/scene/GameObject.h"

namespace dl {

Scene::~Scene() {
  for (GameObject* g : roots_) {
    // Detached first, so that an object being deleted does not refer to a scene whose root list is
    // being walked.
    g->scene_ = nullptr;
    delete g;
  }
}

GameObject* Scene::FindRoot(const std::string& n) const {
  for (GameObject* g : roots_)
    if (g->name() == n) return g;
  return nullptr;
}

void Scene::AddRoot(GameObject* g) { roots_.push_back(g); }

// Drops the entry without deleting the object; an object that is not a root is ignored.
void Scene::RemoveRoot(GameObject* g) {
  auto it = std::find(roots_.begin(), roots_.end(), g);
  if (it != roots_.end()) roots_.erase(it);
}

}  // namespace dl
