/*
 * Finds files in the asset tree and turns template files into object trees, each kept for reuse in
 * one process-wide cache. ParseAhead hands files to a worker thread and leaves a future per path;
 * LoadTemplate takes that result, or reads the file itself, and builds the tree on its own thread.
 * The cache has no lock, so its users must all call from the same thread; a worker touches only
 * the jobs it was given.
 */
#include "engine/scene/Resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ObjectJson.h"
#include "engine/scene/World.h"

namespace dl {
namespace {
// A template file read and parsed off the main thread.
struct Parsed {
  // False means the file could not be read; desc is usable only when this is true and error is
  // empty.
  bool found = false;
  nlohmann::json desc;
  std::string error;  // not valid JSON: why
};

struct Cache {
  // Only compared, to notice a new world. The template pointers below are not owned here.
  const World* world = nullptr;
  std::map<std::string, GameObject*> templates;
  std::map<std::string, std::future<Parsed>> parsing;  // ParseAhead's, until built
  std::vector<std::thread> workers;                    // ParseAhead's, joined before they are forgotten

  void JoinWorkers() {
    // Destroying a thread that is still joinable ends the program, so each is joined before the
    // vector is cleared.
    for (std::thread& t : workers) t.join();
    workers.clear();
  }
  ~Cache() { JoinWorkers(); }
};
Cache& TheCache() {
  static Cache c;
  return c;
}

bool SafeResourcePath(const std::string& path) {
  // Resource paths are relative names inside the asset tree.
  if (path.empty() || path[0] == '/') return false;
  // Compares whole path parts: "Data/../x" is refused, "Data/a..b" is not.
  for (const auto& part : std::filesystem::path(path))
    if (part == "..") return false;
  return true;
}
}  // namespace

namespace {
std::optional<std::string> ReadFile(const std::string& file) {
  // Opening at the end makes tellg give the size; binary mode keeps that equal to the bytes read.
  // An empty file gives an empty string, not nullopt.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  in.seekg(0);
  if (!text.empty() && !in.read(text.data(), static_cast<std::streamsize>(text.size()))) return std::nullopt;
  return text;
}

Parsed ReadAndParse(const std::string& file) {
  Parsed out;
  const std::optional<std::string> text = ReadFile(file);
  if (!text) return out;
  out.found = true;
  try {
    out.desc = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::exception& e) {
    // Kept as text so that a parse error does not escape on the worker, where it would end the
    // program; LoadTemplate logs it.
    out.error = e.what();
  }
  return out;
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
  return ReadFile(FilePath(path));
}


void Resources::ParseAhead(const std::vector<std::string>& paths) {
  Cache& cache = TheCache();
  // One worker reads and parses them in order while the caller builds the
  // ones before; every file name is settled here, on the caller's thread.
  std::vector<std::pair<std::string, std::promise<Parsed>>> jobs;
  for (const std::string& path : paths) {
    if (!SafeResourcePath(path) || cache.templates.count(path) || cache.parsing.count(path)) continue;
    jobs.emplace_back(FilePath(path), std::promise<Parsed>());
    // Registering the path at once also skips repeats within paths. The future stays valid when
    // its promise is moved into the worker.
    cache.parsing[path] = jobs.back().second.get_future();
  }
  if (jobs.empty()) return;
  cache.workers.emplace_back([jobs = std::move(jobs)]() mutable {
    // Each promise is fulfilled as soon as its file is done, so LoadTemplate can build the first
    // while later ones are still being parsed.
    for (auto& [file, promise] : jobs) promise.set_value(ReadAndParse(file));
  });
}

GameObject* Resources::LoadTemplate(const std::string& path) {
  Cache& cache = TheCache();
  World& world = World::Get();
  if (cache.world != &world) {  // a new world has a new template store
    // The old pointers belong to the previous world's store. Parsed text depends on no world and
    // is kept.
    cache.templates.clear();
    cache.world = &world;
  }
  if (auto it = cache.templates.find(path); it != cache.templates.end()) return it->second;
  Parsed parsed;
  if (auto it = cache.parsing.find(path); it != cache.parsing.end()) {
    parsed = it->second.get();  // waits for the worker when it is not there yet; moved, not copied
    // A future yields its result only once, so the entry must go.
    cache.parsing.erase(it);
  } else if (SafeResourcePath(path)) {
    parsed = ReadAndParse(FilePath(path));
  } else {
    Log::Warn("refusing resource path \"%s\": not inside the asset tree", path.c_str());
  }
  if (!parsed.found) {
    Log::Warn("template \"%s\" not found (%s)", path.c_str(), FilePath(path).c_str());
    return nullptr;
  }
  if (!parsed.error.empty()) {
    Log::Warn("template \"%s\" is not valid JSON: %s", path.c_str(), parsed.error.c_str());
    return nullptr;
  }
  const nlohmann::json& desc = parsed.desc;
  LoadProblems problems{FilePath(path), {}};
  // Build may come back into LoadTemplate for templates named inside this one. Problem lines do
  // not reject the tree; only a missing root does, and since failures are not cached, the next
  // call tries again.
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
  // A missing folder sets ec, so the loop does not start and the list stays empty.
  for (auto it = std::filesystem::recursive_directory_iterator(root / dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
    // Relative to the asset root, not to dir, so the results can be passed to LoadTemplate.
    std::filesystem::path rel = it->path().lexically_relative(root);
    rel.replace_extension();
    out.push_back(rel.generic_string());
  }
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

void Resources::ClearCache() {
  Cache& cache = TheCache();
  // Drops only the pointers; the objects stay in the template store.
  cache.templates.clear();
  cache.JoinWorkers();
  cache.parsing.clear();
}

}  // namespace dl
