// Walking and measuring the object trees the content check builds from the
// asset tree: the active part of a tree, children by name, poses in a
// template's own space, readable object paths, and the templates and JSON
// files themselves. Used by every topic of the check.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/GameObject.h"

namespace dl {

class ContentProblems;
class World;

namespace ContentTree {

// Depth first over the active part of a tree, the object itself first.
template <class F>
void Walk(GameObject& g, F&& f) {
  if (!g.activeSelf()) return;
  f(g);
  for (GameObject* c : g.children()) Walk(*c, f);
}

// The first object of the active part of a tree (depth first) that carries a T.
template <class T>
GameObject* FirstWith(GameObject& root) {
  GameObject* found = nullptr;
  Walk(root, [&](GameObject& g) {
    if (!found && g.GetComponent<T>()) found = &g;
  });
  return found;
}

// True when one of the object's colliders is a trigger.
bool HasTrigger(const GameObject& g);

// The first (or with `last`, the last) direct child of that name.
GameObject* DirectChild(const GameObject& g, std::string_view name, bool last = false);

// The pose of `g` in the space of `root` (a template root sits anywhere).
Mat4 InRoot(const GameObject& root, const GameObject& g);
inline Vec3 Point(const Mat4& m, const Vec3& p) { return Vec3(m * Vec4(p, 1)); }

// "\"Body/Wheels/Left\"": the object's path from `root`, quoted.
std::string Where(const GameObject& root, const GameObject& g);

// Every .json file under `dir`, sorted.
std::vector<std::string> JsonFiles(const std::string& dir);
// "Prefabs/Segments/City/Mid1" from ".../assets/Prefabs/Segments/City/Mid1.json".
std::string ResourcePath(const std::string& file);
// Builds the template in `file` into the world's template store; nullptr (with a line) when it cannot.
GameObject* BuildTemplate(World& world, const std::string& file, ContentProblems& out);
// Says so of every mesh in the tree that its filter could not make.
void CheckMeshes(GameObject& root, const std::string& file, ContentProblems& out);

}  // namespace ContentTree
}  // namespace dl
