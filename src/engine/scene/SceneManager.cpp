/*
 * Loads and unloads scenes by carrying each load through stages: preload and build, then activate.
 * Advance performs one step of an operation. LoadScene calls it in a loop when no frame is
 * running; otherwise operations wait in ops_ and EndFrame steps them. Unload requests made during
 * a frame wait by name and are served before the loads.
 */
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ObjectJson.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"

namespace dl {
namespace {
SceneManager* gManager = nullptr;
}

// A negative budget becomes 0, which still preloads one template per step because Advance checks
// the clock after the work.
SceneManager::SceneManager(World& world)
    : world_(world), preloadFrameMs_(std::max(0.0, Settings::GetDouble("scene_preload_frame_ms", 8))) {
  gManager = this;
  world.AddSystem(this);
}

SceneManager::~SceneManager() {
  // Touches the world only if it is still the current one, since it may have gone first.
  if (World::Exists() && &World::Get() == &world_) world_.RemoveSystem(this);
  if (gManager == this) gManager = nullptr;
}

// Needs a constructed manager; the pointer is not checked.
SceneManager& SceneManager::Get() { return *gManager; }

bool SceneManager::Exists(const std::string& name) {
  // With an error code the query reports a file system failure as false instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(Resources::FilePath("Scenes/" + name), ec);
}

// A missing file, bad JSON or absent "objects" returns false with error set, before anything is
// built. Trouble with single objects goes to problems and the result is still true.
bool SceneManager::BuildInto(World& world, const std::string& name, Scene& into, std::vector<std::string>& problems,
                             std::string& error) {
  const std::string path = "Scenes/" + name;
  auto text = Resources::LoadText(path);
  if (!text) {
    error = "unknown scene \"" + name + "\" (no " + Resources::FilePath(path) + ")";
    return false;
  }
  nlohmann::json desc;
  try {
    desc = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::exception& e) {
    error = Resources::FilePath(path) + ": " + e.what();
    return false;
  }
  if (!desc.is_object() || !desc.contains("objects")) {
    error = Resources::FilePath(path) + ": a scene file needs an \"objects\" list";
    return false;
  }
  LoadProblems lp{Resources::FilePath(path), {}};
  (void)world;
  ObjectJson::BuildAll(desc["objects"], nullptr, &into, lp);
  problems = std::move(lp.lines);
  return true;
}

void SceneManager::UnloadAllBut(const Scene* keep) {
  // Collected first, so the world's scene list is not walked while scenes are being unloaded.
  std::vector<Scene*> victims;
  for (const auto& s : world_.scenes())
    if (s.get() != keep && s->name() != "DontDestroyOnLoad") victims.push_back(s.get());
  for (Scene* s : victims) world_.UnloadScene(*s);
}

// Outside a frame the result is final. Inside one, true means only that the load was queued; a
// later build failure is logged and does not reach error.
bool SceneManager::LoadScene(const std::string& name, LoadSceneMode mode, std::string* error) {
  if (!Exists(name)) {
    if (error) *error = "unknown scene \"" + name + "\"";
    Log::Warn("cannot load scene \"%s\": no such scene file", name.c_str());
    return false;
  }
  auto op = std::make_shared<AsyncOperation>();
  op->name_ = name;
  op->additive_ = mode == LoadSceneMode::Additive;
  if (!world_.inFrame()) {
    while (!op->done_) Advance(*op);
    if (op->failed_ && error) *error = op->error_;
    return !op->failed_;
  }
  op->stage_ = 0;
  op->progress_ = 0;
  ops_.push_back(op);
  // Completes at the end of this frame: run both stages then.
  op->allowSceneActivation = true;
  return true;
}

// Only queues the work. The name is not checked here, so a missing scene shows up later as
// failed() on the returned operation, which the caller shares with ops_.
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode,
                                                             std::vector<std::string> preload) {
  auto op = std::make_shared<AsyncOperation>();
  op->name_ = name;
  op->preload_ = std::move(preload);
  op->additive_ = mode == LoadSceneMode::Additive;
  ops_.push_back(op);
  return op;
}

void SceneManager::UnloadScene(const std::string& name) {
  if (!world_.inFrame()) {
    if (Scene* s = world_.FindScene(name)) world_.UnloadScene(*s);
    return;
  }
  pendingUnloads_.push_back(name);
}

// Stage 0 preloads and then builds, stage 1 waits for permission and activates, stage 2 is
// finished. A failed build sets done_ while still in stage 0, so callers must test done_ before
// stepping again.
void SceneManager::Advance(AsyncOperation& op) {
  switch (op.stage_) {
    case 0: {  // preload templates for a share of the frame, then read and build, not yet active
      if (op.preloaded_ < op.preload_.size()) {
        if (op.preloaded_ == 0) Resources::ParseAhead(op.preload_);
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + std::chrono::duration<double, std::milli>(preloadFrameMs_);
        do {
          // The index moves on before the attempt, so a template that fails is warned about and
          // passed over, not retried.
          const std::string& path = op.preload_[op.preloaded_++];
          if (!Resources::Preload(path))
            Log::Warn("scene \"%s\": cannot preload \"%s\"", op.name_.c_str(), path.c_str());
        } while (op.preloaded_ < op.preload_.size() && Clock::now() < until);
        // The extra one in the divisor leaves a share for the build: three templates give 0.225,
        // 0.45 and 0.675, and the build then sets 0.9.
        op.progress_ = 0.9f * static_cast<float>(op.preloaded_) / static_cast<float>(op.preload_.size() + 1);
        return;
      }
      Scene& scene = world_.CreateScene(op.name_, false);
      std::vector<std::string> problems;
      std::string error;
      if (!BuildInto(world_, op.name_, scene, problems, error)) {
        op.failed_ = true;
        op.error_ = error;
        op.done_ = true;
        op.progress_ = 1;
        Log::Error("%s", error.c_str());
        // Removes the empty scene created above, so a failed load leaves none behind.
        world_.UnloadScene(scene);
        return;
      }
      for (const auto& p : problems) Log::Warn("%s", p.c_str());
      op.scene_ = &scene;
      op.progress_ = 0.9f;
      op.stage_ = 1;
      return;
    }
    case 1:  // held at 0.9 until activation is allowed
      if (!op.allowSceneActivation) return;
      // The other scenes go first, and the new one is made the active scene before activation, so
      // code run by activation already finds it in place.
      if (!op.additive_) UnloadAllBut(op.scene_);
      world_.SetActiveScene(*op.scene_);
      world_.ActivateScene(*op.scene_);
      op.progress_ = 1;
      op.done_ = true;
      op.stage_ = 2;
      return;
    default: return;
  }
}

void SceneManager::EndFrame(float) {
  // Served before the loads, so unloading and reloading the same name in one frame hits the old
  // scene and not its replacement.
  for (const std::string& n : pendingUnloads_)
    if (Scene* s = world_.FindScene(n)) world_.UnloadScene(*s);
  pendingUnloads_.clear();
  // One stage per frame, so progress is visible frame by frame.
  for (auto& op : ops_)
    if (!op->done_) Advance(*op);
  ops_.erase(std::remove_if(ops_.begin(), ops_.end(), [](auto& o) { return o->done_; }), ops_.end());
}

}  // namespace dl
