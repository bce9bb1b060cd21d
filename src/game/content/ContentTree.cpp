/*
 * Gives the checks their view of the asset tree, from files on disk to built objects. JsonFiles
 * lists the files, and BuildTemplate turns one into an object tree in the world's template store,
 * reporting read, parse and loader faults as it goes. The remaining helpers look into such a tree
 * by name, component or pose, and Where names the object a fault line is about.
 */
#include "game/content/ContentTree.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/Paths.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/physics/Collider.h"
#include "engine/scene/ObjectJson.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "game/content/ContentProblems.h"

namespace dl::ContentTree {

namespace fs = std::filesystem;
using json = nlohmann::json;

bool HasTrigger(const GameObject& g) {
  std::vector<Collider*> colliders;
  g.GetComponents<Collider>(colliders);
  return std::any_of(colliders.begin(), colliders.end(), [](const Collider* c) { return c->isTrigger; });
}

GameObject* DirectChild(const GameObject& g, std::string_view name, bool last) {
  GameObject* found = nullptr;
  for (GameObject* c : g.children())
    if (c->name() == name) {
      // With `last`, the search runs on so that a later namesake replaces this one.
      found = c;
      if (!last) break;
    }
  return found;
}

Mat4 InRoot(const GameObject& root, const GameObject& g) {
  return root.transform.worldToLocal() * g.transform.localToWorld();
}

std::string Where(const GameObject& root, const GameObject& g) {
  std::string path = g.name();
  // Stopping at the root's parent keeps the root's own name at the front of the path.
  for (const GameObject* p = g.parent(); p && p != root.parent(); p = p->parent()) path = p->name() + "/" + path;
  return "\"" + path + "\"";
}

std::vector<std::string> JsonFiles(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  // A missing directory yields an empty list, not an error.
  if (!fs::is_directory(dir, ec)) return files;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == ".json") files.push_back(it->path().string());
  // Directory iteration has no specified order; sorting keeps the order of reports stable.
  std::sort(files.begin(), files.end());
  return files;
}

std::string ResourcePath(const std::string& file) {
  std::string rel = fs::path(file).lexically_relative(Paths::AssetDir()).generic_string();
  // "Prefabs/Coin.json" (17 characters) becomes "Prefabs/Coin" (12). The size test comes first
  // because the unsigned subtraction would wrap on shorter names.
  if (rel.size() > 5 && rel.compare(rel.size() - 5, 5, ".json") == 0) rel.resize(rel.size() - 5);
  return rel;
}

GameObject* BuildTemplate(World& world, const std::string& file, ContentProblems& out) {
  auto text = Resources::LoadText(ResourcePath(file));
  if (!text) {
    out.Add(file, "cannot be read");
    return nullptr;
  }
  json desc;
  try {
    desc = json::parse(*text);
  } catch (const json::exception& e) {
    out.Add(file, std::string("not valid JSON: ") + e.what());
    return nullptr;
  }
  LoadProblems lp{file, {}};
  GameObject* root = ObjectJson::Build(desc, nullptr, &world.templateStore(), lp);
  // Passed on before the null test, so the loader's reasons are listed even when no object came
  // out.
  out.AddLoaderLines(file, lp.lines);
  if (!root) out.Add(file, "holds no object");
  return root;
}

void CheckMeshes(GameObject& root, const std::string& file, ContentProblems& out) {
  Walk(root, [&](GameObject& g) {
    if (auto* mf = g.GetComponent<MeshFilter>(); mf && !mf->problem().empty())
      out.AddCounted(file, "bad meshes", "mesh of " + Where(root, g) + ": " + mf->problem());
  });
}

}  // namespace dl::ContentTree
