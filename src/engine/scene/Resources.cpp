#include "engine/scene/Resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ObjectJson.h"
#include "engine/scene/World.h"

namespace dl {
namespace {
struct Cache {
  const World* world = nullptr;
  std::map<std::string, GameObject*> templates;
};
Cache& TheCache() {
  static Cache c;
  return c;
}

bool SafeResourcePath(const std::string& path) {
  // Resource paths are relative names inside the asset tree.
  if (path.empty() || path[0] == '/') return false;
  for (const auto& part : std::filesystem::path(path))
    if (part == "..") return false;
  return true;
}
}  // namespace

std::string Resources::FilePath(const std::string& path) {
  const std::string base = Paths::AssetDir() + "/" + path;
  std::error_code ec;
  if (std::filesystem::is_regular_file(base + ".json", ec)) return base + ".json";
  return base;
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
  if (!SafeResourcePath(path)) {
    Log::Warn("refusing resource path \"%s\": not inside the asset tree", path.c_str());
    return std::nullopt;
  }
  std::ifstream in(FilePath(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

GameObject* Resources::LoadTemplate(const std::string& path) {
  Cache& cache = TheCache();
  World& world = World::Get();
  if (cache.world != &world) {  // a new world has a new template store
    cache.templates.clear();
    cache.world = &world;
  }
  if (auto it = cache.templates.find(path); it != cache.templates.end()) return it->second;
  auto text = LoadText(path);
  if (!text) {
    Log::Warn("template \"%s\" not found (%s)", path.c_str(), FilePath(path).c_str());
    return nullptr;
  }
  nlohmann::json desc;
  try {
    desc = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::exception& e) {
    Log::Warn("template \"%s\" is not valid JSON: %s", path.c_str(), e.what());
    return nullptr;
  }
  LoadProblems problems{FilePath(path), {}};
  GameObject* root = ObjectJson::Build(desc, nullptr, &world.templateStore(), problems);
  for (const auto& line : problems.lines) Log::Warn("%s", line.c_str());
  if (!root) return nullptr;
  cache.templates[path] = root;
  return root;
}

bool Resources::Preload(const std::string& path) { return LoadTemplate(path) != nullptr; }

std::vector<std::string> Resources::ListTemplates(const std::string& dir) {
  std::vector<std::string> out;
  if (!SafeResourcePath(dir)) {
    Log::Warn("refusing resource folder \"%s\": not inside the asset tree", dir.c_str());
    return out;
  }
  const std::filesystem::path root = Paths::AssetDir();
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root / dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
    std::filesystem::path rel = it->path().lexically_relative(root);
    rel.replace_extension();
    out.push_back(rel.generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

void Resources::ClearCache() { TheCache().templates.clear(); }

}  // namespace dl
