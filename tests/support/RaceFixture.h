// A race world for tests: the real scene "D" and the real data tables, over
// small hand-built content of our own (straight road segments of a known
// length with waypoints, coins and a background part; a car with four
// wheels), all written to a scratch asset dir. Physics runs; nothing draws.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/Readouts.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/os/Input.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/ui/InputSystem.h"
#include "engine/services/PrefsStore.h"
#include "game/car/CarGRScript.h"
#include "game/car/MyCarAutoMove.h"
#include "game/car/MyCarControl.h"
#include "game/flow/UIGamePanel.h"
#include "game/progress/DataManager.h"
#include "game/sound/SoundManager.h"
#include "game/track/CameraControl.h"
#include "game/track/GroundManager.h"
#include "game/track/LoadControl.h"
#include "support/TempDir.h"

namespace dl::test {

namespace fs = std::filesystem;

// A read-out's value as a number or a flag (-1 and false when absent).
inline int ReadoutInt(std::string_view name) {
  const std::string v = Readouts::ValueOf(name);
  return v.empty() ? -1 : std::stoi(v);
}
inline bool ReadoutBool(std::string_view name) { return Readouts::ValueOf(name) == "true"; }
using json = nlohmann::json;

constexpr float kRoadTop = 10.0f;    // world y of the road's surface: the scene lifts the segments' parent
constexpr float kRoadWidth = 12.0f;  // world units
constexpr float kShoulder = 150.0f;  // world units each side: room to turn

// prefix + number (built by appending: GCC 12's -Wrestrict misreads "W" + to_string).
inline std::string Numbered(const std::string& prefix, int i) {
  std::string s = prefix;
  s += std::to_string(i);
  return s;
}

// A straight segment of `length` with its pivot at its far end.
inline json Segment(const std::string& name, float length, int wayPoints = 5, int coins = 2) {
  const float midZ = -length * 0.5f;
  auto box = [&](const char* n, const char* layer, float x, float w) {
    return json{{"name", n},
                {"layer", layer},
                {"position", {x, -0.5f, midZ}},
                {"components",
                 {{{"type", "MeshFilter"}, {"shape", "box"}, {"size", {w, 1.0f, length}}},
                  {{"type", "MeshCollider"}},
                  {{"type", "MeshRenderer"}, {"material", "road"}}}}};
  };
  json children = json::array();
  children.push_back(box("Road", "Load", 0, kRoadWidth));
  children.push_back(box("ShoulderL", "GroundLoad", -(kRoadWidth + kShoulder) * 0.5f, kShoulder));
  children.push_back(box("ShoulderR", "GroundLoad", (kRoadWidth + kShoulder) * 0.5f, kShoulder));
  if (wayPoints > 0) {
    json wp = json::array();
    for (int i = 0; i < wayPoints; ++i) {
      const float z = -length + length * (static_cast<float>(i) + 0.5f) / static_cast<float>(wayPoints);
      wp.push_back({{"name", Numbered("W", i)}, {"position", {0.0f, 0.5f, z}}});
    }
    children.push_back({{"name", "WayPoints"}, {"children", wp}});
  }
  for (int i = 0; i < coins; ++i) {
    const float z = -length + length * (static_cast<float>(i) + 1.0f) / static_cast<float>(coins + 1);
    children.push_back({{"name", Numbered("Coin", i)},
                        {"layer", "Coin"},
                        {"position", {0.0f, 1.0f, z}},
                        {"components",
                         {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {kRoadWidth, 3.0f, 2.0f}}},
                          {{"type", "CoinControl"}}}},
                        {"children", {{{"name", "Disc"}}}}});
  }
  children.push_back({{"name", "Backdrop"},
                      {"position", {30.0f, 5.0f, midZ}},
                      {"components",
                       {{{"type", "MeshFilter"}, {"shape", "box"}, {"size", {2.0f, 10.0f, length}}},
                        {{"type", "MeshRenderer"}, {"material", "bg_A"}}}}});
  return json{{"name", name}, {"children", children}};
}

// A car model: Body (the mesh) > Root (the probe's root) > four wheels.
inline json Car(const std::string& name) {
  auto wheel = [](const char* n, float x, float z) { return json{{"name", n}, {"position", {x, 0.35f, z}}}; };
  return json{{"name", name},
              {"children",
               {{{"name", "Body"},
                 {"components",
                  {{{"type", "MeshFilter"}, {"shape", "box"}, {"size", {1.8f, 1.0f, 3.6f}}},
                   {{"type", "MeshRenderer"}, {"material", "car"}}}},
                 {"children",
                  {{{"name", "Root"},
                    {"children",
                     {wheel("Left", -0.8f, 1.3f), wheel("Right", 0.8f, 1.3f), wheel("B_Left", -0.8f, -1.3f),
                      wheel("B_Right", 0.8f, -1.3f)}}}}}},
                {{"name", "OpenEff"},
                 {"components", {{{"type", "ParticleSystem"}, {"playOnAwake", false}, {"loop", false}}}}}}}};
}

// The trigger below the road that ends a fall.
inline json CatchVolume() {
  return json{{"name", "CatchVolume"},
              {"layer", "GroundColl"},
              {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {2000, 10, 2000}}}}}};
}

struct RaceOptions {
  float segmentLength = 300;  // world units; the road ahead is at least half of it less 50
  // World units. The first set's start takes the place of a lobby segment,
  // so it is as long. A lobby that idles for long needs about 800 or more:
  // lobby segments live 300 units longer behind the car.
  float lobbyLength = 300;
  // The road map sets, one text each; empty: the scene's own.
  std::vector<std::string> loadMaps;
  // Called with the scene description before it is written.
  std::function<void(json& scene)> editScene;
  // Called with the scratch asset dir once the data tables are copied into it.
  std::function<void(const fs::path& assets)> editAssets;
};

class RaceWorld {
 public:
  explicit RaceWorld(const RaceOptions& opt = {}) {
    const fs::path src = fs::path(DL_TEST_SOURCE_DIR) / "assets";
    const fs::path dst = root_.path() / "assets";
    fs::create_directories(dst / "Scenes");
    fs::copy(src / "Data", dst / "Data", fs::copy_options::recursive);
    fs::create_directories(dst / "Prefabs");  // the interface that scene "D" places
    fs::copy(src / "Prefabs" / "UI", dst / "Prefabs" / "UI", fs::copy_options::recursive);
    for (const char* set : {"City", "Canyon", "Neon"}) {
      const float startLength = std::string(set) == "City" ? opt.lobbyLength : opt.segmentLength;
      Write("Prefabs/Segments/" + std::string(set) + "/Start", Segment(std::string(set) + "Start", startLength));
      Write("Prefabs/Segments/" + std::string(set) + "/End", Segment(std::string(set) + "End", opt.segmentLength));
      for (int i = 1; i <= 5; ++i)
        Write("Prefabs/Segments/" + std::string(set) + "/Mid" + std::to_string(i),
              Segment(std::string(set) + "Mid" + std::to_string(i), opt.segmentLength));
    }
    if (opt.editAssets) opt.editAssets(dst);
    Write("Prefabs/Segments/Lobby", Segment("Lobby", opt.lobbyLength, 5, 2));
    for (const char* car : {"Hatchback", "Muscle", "Coupe", "Buggy", "Truck"}) Write(std::string("Prefabs/Cars/") + car, Car(car));
    Write("Prefabs/CatchVolume", CatchVolume());

    std::ifstream in(src / "Scenes" / "D.json");
    json scene = json::parse(in);
    if (!opt.loadMaps.empty())
      for (json& o : scene["objects"])
        if (o["name"] == "GroundManager") o["components"][0]["loadMaps"] = opt.loadMaps;
    if (opt.editScene) opt.editScene(scene);
    std::ofstream(dst / "Scenes" / "D.json") << scene.dump(1);

    oldAssets_ = Paths::AssetDir();
    oldData_ = Paths::DataDir();
    Paths::SetAssetDir(dst.string());
    Paths::SetDataDir((root_.path() / "data").string());
    PrefsStore::Close();
    Settings::Set("prefs_passphrase", "Driftline test pass phrase: fifty-three characters ok");
    Input::Reset();
    // A window opened by an earlier test leaves its own screen size behind.
    Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
    Readouts::Clear();
    Random::SetRunSalt(7);

    // Mesh colliders take their MeshFilter's mesh, whatever an earlier test left installed.
    oldProvider_ = MeshCollider::meshProvider;
    MeshCollider::meshProvider = [](const GameObject& g) -> std::shared_ptr<const Mesh> {
      const auto* mf = g.GetComponent<MeshFilter>();
      return mf ? mf->mesh() : nullptr;
    };
    world_ = std::make_unique<World>();
    input_ = std::make_unique<InputSystem>(*world_);
    scenes_ = std::make_unique<SceneManager>(*world_);
    physics_ = std::make_unique<Physics>(*world_);
    std::string error;
    loaded_ = scenes_->LoadScene("D", LoadSceneMode::Single, &error);
    EXPECT_TRUE(loaded_) << error;
  }

  ~RaceWorld() {
    physics_.reset();
    scenes_.reset();
    input_.reset();
    world_.reset();
    PrefsStore::Close();
    MeshCollider::meshProvider = oldProvider_;
    Paths::SetAssetDir(oldAssets_);
    Paths::SetDataDir(oldData_);
  }

  World& world() { return *world_; }
  MyCarControl& car() { return *MyCarControl::instance; }
  GroundManager& ground() { return *GroundManager::instance; }
  UIGamePanel& panel() { return *UIGamePanel::instance; }
  CameraControl& rig() { return *CameraControl::instance; }
  Camera& camera() { return *Camera::main(); }
  MyCarAutoMove& autoMove() { return *car().autoMoveScript; }

  // Frames of `dt` unscaled seconds.
  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) world_->Tick(dt);
  }
  // Frames until `done` or `maxFrames`; true when done.
  template <class F>
  bool RunUntil(F done, int maxFrames = 6000, float dt = 1.0f / 60) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      world_->Tick(dt);
    }
    return done();
  }
  // One frame whose scaled time is exactly `scaledDt` at the current time scale.
  void ScaledFrame(float scaledDt) { world_->Tick(scaledDt / Time::timeScale()); }

  // The play button's part of a race start: counters, road, camera, touch.
  void StartRace() {
    car().StartRunningCount();
    ground().StartRacing(GroundState::CHANGE);
    rig().SetGameCamera();
    panel().SetTouchRaycast(true);
  }
  // Lets the car settle on the road after StartRacing (it starts above it).
  void Settle() {
    RunUntil([&] { return car().carGRScript && std::abs(car().transform().position().y - kRoadTop) < 1e-3f; }, 120);
  }

 private:
  void Write(const std::string& path, const json& j) {
    const fs::path p = root_.path() / "assets" / (path + ".json");
    fs::create_directories(p.parent_path());
    std::ofstream(p) << j.dump(1);
  }

  TempDir root_;  // assets/ and data/
  std::string oldAssets_, oldData_;
  MeshCollider::MeshProvider oldProvider_ = nullptr;
  std::unique_ptr<World> world_;
  std::unique_ptr<InputSystem> input_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<Physics> physics_;
  bool loaded_ = false;
};

}  // namespace dl::test
