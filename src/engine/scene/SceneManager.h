// Scenes by name ("D", "Start"): files assets/Scenes/<name>.json holding
// { "name": "D", "objects": [ ...root objects... ] }. Loaded at once (at the
// end of the current frame) or asynchronously, added to the running scenes:
// progress climbs to 0.9 while activation is held back, then activation runs
// (every Awake and OnEnable), then the operation is done. An asynchronous
// load can first preload templates, as many a frame as fit in the setting
// "scene_preload_frame_ms" (at least one), so the progress a loading screen
// shows follows the real work. Unloaded by name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/World.h"

namespace dl {

class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  bool allowSceneActivation = true;
  const std::string& sceneName() const { return name_; }

 private:
  friend class SceneManager;
  std::string name_;
  Scene* scene_ = nullptr;
  float progress_ = 0;
  int stage_ = 0;
  std::vector<std::string> preload_;  // templates still to preload, in order
  size_t preloaded_ = 0;
  bool done_ = false, failed_ = false, additive_ = true;
  std::string error_;
};

enum class LoadSceneMode { Single, Additive };

class SceneManager final : public EngineSystem {
 public:
  // Installs itself on the world; one per world.
  explicit SceneManager(World& world);
  ~SceneManager() override;
  static SceneManager& Get();

  // Whether a scene file of that name exists.
  static bool Exists(const std::string& name);
  // Loads now when no frame runs, else at the end of the frame. False (with
  // `error`) when the file is missing or malformed; content problems are
  // logged as warnings and the scene loads what it can.
  bool LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single, std::string* error = nullptr);
  // Frame by frame: each of `preload` (template paths, see Resources::Preload),
  // then the scene's objects (progress 0.9), then activation once allowed.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name, LoadSceneMode mode = LoadSceneMode::Additive,
                                                 std::vector<std::string> preload = {});
  // Unloads at the end of the frame (now when no frame runs).
  void UnloadScene(const std::string& name);

  // Builds a scene's objects from its file into `into` (not activated).
  static bool BuildInto(World& world, const std::string& name, Scene& into, std::vector<std::string>& problems,
                        std::string& error);

  void EndFrame(float) override;

 private:
  void Advance(AsyncOperation& op);
  void UnloadAllBut(const Scene* keep);
  World& world_;
  double preloadFrameMs_ = 8;  // of each frame spent preloading
  std::vector<std::shared_ptr<AsyncOperation>> ops_;
  std::vector<std::string> pendingUnloads_;
};

}  // namespace dl
