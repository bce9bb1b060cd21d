// Object trees from JSON: the format of templates ("Prefabs/...") and scene
// files ("Scenes/..."). An object is
//   { "name": "Car", "id": "car", "layer": "Car", "active": true,
//     "position": [x,y,z], "rotation": [pitch,yaw,roll degrees], "scale": [x,y,z],
//     "template": "Prefabs/Cars/Coupe",      // optional: start from a copy of a template
//     "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [2,1,4] } ],
//     "children": [ ... ] }
// Reference fields name another object of the same file by its "id" (or,
// failing that, by its "name"); a component reference takes the component of
// the field's type on that object. Problems are collected, not thrown.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace dl {

class GameObject;
class Scene;

struct LoadProblems {
  std::string file;
  std::vector<std::string> lines;
  void Add(const std::string& what) { lines.push_back(file + ": " + what); }
  bool ok() const { return lines.empty(); }
};

class ObjectJson {
 public:
  // Trees must be built where nothing is active (the template store, a scene
  // not yet activated, or under an inactive parent): no Awake runs early.
  // Builds the tree described by `desc` under `parent` or as a root of `scene`.
  static GameObject* Build(const nlohmann::json& desc, GameObject* parent, Scene* scene, LoadProblems& problems);
  // Builds every object of a list (a scene's "objects") and resolves their
  // references together.
  static void BuildAll(const nlohmann::json& list, GameObject* parent, Scene* scene, LoadProblems& problems,
                       std::vector<GameObject*>* built = nullptr);

  // An optional field of an object: absent (or null) gives `fallback`; a
  // value of another kind gives `fallback` and a problem line naming the
  // field ("<where>: \"name\" must be a string"). Never throws.
  static std::string OptionalString(const nlohmann::json& obj, const char* key, const std::string& fallback,
                                    const std::string& where, std::vector<std::string>& problems);
  static bool OptionalBool(const nlohmann::json& obj, const char* key, bool fallback, const std::string& where,
                           std::vector<std::string>& problems);
};

}  // namespace dl
