/*
 * Runs the content checks against the shipped assets and against copies damaged on purpose, and
 * looks for the expected fault in what they report. Each damage test copies the asset tree to a
 * temporary directory, edits, overwrites or deletes files there, then points the global asset
 * directory at the copy until the scope ends. The copy has to come first, because it is taken from
 * whatever directory is current. Reports are compared line by line, so a fault counts only when
 * its file and its message stand on the same line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Paths.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "game/content/AssetCheck.h"
#include "game/content/ContentProblems.h"
#include "game/content/SceneCheck.h"
#include "support/TempDir.h"

namespace dl {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Points the asset tree somewhere else for one test and back afterwards.
class AssetDirScope {
 public:
  explicit AssetDirScope(const std::string& dir) : old_(Paths::AssetDir()) { Paths::SetAssetDir(dir); }
  ~AssetDirScope() { Paths::SetAssetDir(old_); }

 private:
  std::string old_;
};

// A copy of the shipped assets in a fresh temporary directory.
class AssetCopy {
 public:
  AssetCopy() { fs::copy(Paths::AssetDir(), dir_, fs::copy_options::recursive); }
  std::string dir() const { return dir_.string(); }
  fs::path file(const std::string& rel) const { return dir_ / rel; }

  // A missing or malformed file makes the parse throw, so damage aimed at a wrong path fails the
  // test instead of leaving the copy intact.
  void Edit(const std::string& rel, const std::function<void(json&)>& change) const {
    std::ifstream in(file(rel));
    json j = json::parse(in);
    change(j);
    Write(rel, j.dump());
  }
  // Replaces the whole file. The temporary stream closes at the end of its statement, so the text
  // is written out before a check reads it.
  void Write(const std::string& rel, const std::string& text) const {
    fs::create_directories(file(rel).parent_path());
    std::ofstream(file(rel)) << text;
  }

 private:
  // Must stay declared before dir_, whose initialiser calls tmp_.path(); members are built in
  // declaration order.
  test::TempDir tmp_;
  const fs::path dir_ = tmp_.path() / "assets";
};

// The object of a template tree at a path of names ("Body/Wheels/B_Right").
json& Node(json& root, const std::string& path) {
  // The walk starts below the root, whose own name is not part of the path. The result refers into
  // the caller's tree, so changes through it are what Edit writes back.
  json* at = &root;
  std::stringstream ss(path);
  for (std::string part; std::getline(ss, part, '/');) {
    json* next = nullptr;
    for (json& c : (*at)["children"])
      if (c.value("name", "") == part) next = &c;
    // An object without children ends up here too: indexing adds a null "children", which iterates
    // as empty.
    if (!next) throw std::runtime_error("no " + part + " in the template");
    at = next;
  }
  return *at;
}

// Splits the report into lines and appends the exit status as a last one, "status 0" for a pass,
// so callers read it from lines.back(). The unsplit text goes out through the parameter for
// failure messages.
std::vector<std::string> RunCheck(std::string& report) {
  std::ostringstream out;
  const int status = RunAssetCheck(out);
  report = out.str();
  std::vector<std::string> lines;
  std::stringstream ss(report);
  for (std::string l; std::getline(ss, l);) lines.push_back(l);
  lines.push_back("status " + std::to_string(status));
  return lines;
}

// The file must be followed directly by ": ", so "Segments/Canyon" matches a fault of the set
// itself but not one of "Segments/Canyon/Start.json".
bool HasLine(const std::vector<std::string>& lines, const std::string& file, const std::string& what) {
  for (const std::string& l : lines)
    if (l.find(file + ": ") != std::string::npos && l.find(what) != std::string::npos) return true;
  return false;
}

TEST(AssetCheck, ShippedContentPasses) {
  std::string report;
  const auto lines = RunCheck(report);
  EXPECT_EQ(lines.back(), "status 0") << report;
}

TEST(AssetCheck, BrokenCopyNamesEachFileAndFault) {
  AssetCopy copy;
  // A segment whose road lost its collider, one whose waypoints run backwards,
  // one whose road is off centre, a start segment with a hole where the car may
  // stand at race start; a set left with one middle segment; a car
  // without a rear wheel, one whose wheels roll backwards, one that is not JSON;
  // a coin on the wrong layer; a car table without the starting car.
  copy.Edit("Prefabs/Segments/City/Mid1.json", [](json& j) {
    auto& comps = Node(j, "Road")["components"];
    for (size_t i = 0; i < comps.size(); ++i)
      if (comps[i]["type"] == "MeshCollider") comps.erase(i);
  });
  copy.Edit("Prefabs/Segments/Neon/Mid2.json", [](json& j) {
    auto& wps = Node(j, "WayPoints")["children"];
    std::swap(wps[3], wps[4]);
  });
  copy.Edit("Prefabs/Segments/Canyon/Start.json", [](json& j) { Node(j, "Road")["position"] = {3, 0, 0}; });
  copy.Edit("Prefabs/Segments/City/Start.json", [](json& j) {
    for (json& c : Node(j, "Road")["components"])
      if (c["type"] == "MeshFilter") c["holes"] = {300, 340, -2, 2};
  });
  // Removing a file that does not exist is no error here; the count of 1 in the expected message
  // is what shows that the right ones went.
  for (const char* mid : {"Mid2", "Mid3", "Mid4", "Mid5"}) fs::remove(copy.file(std::string("Prefabs/Segments/Canyon/") + mid + ".json"));
  // Renamed rather than removed: the wheel object is still in the tree, but a search by name
  // misses it.
  copy.Edit("Prefabs/Cars/Truck.json", [](json& j) { Node(j, "Body/Wheels/B_Right")["name"] = "B_Rear"; });
  copy.Edit("Prefabs/Cars/Hatchback.json", [](json& j) { Node(j, "Body/Wheels")["rotation"] = {0, 90, 0}; });
  copy.Write("Prefabs/Cars/Coupe.json", "{\"name\": \"Coupe\", \"children\": [");
  copy.Edit("Prefabs/Coin.json", [](json& j) { j["layer"] = "Default"; });
  copy.Write("Data/CarInfo.json", R"({"CarInfos": [{"ID": 2, "Name": "Muscle", "Prefab": "Muscle", "MaxAccel": 1.2,
      "MaxDrift": 1.0, "Booster": 1.5, "CarTime": [{"Level": 0, "Time": 30, "TimeUpPrice": 0},
      {"Level": 1, "Time": 30, "TimeUpPrice": 100}]}]})");

  // Declared after the copy, so it is destroyed first and the old directory is back before the
  // temporary one goes.
  AssetDirScope scope(copy.dir());
  std::string report;
  const auto lines = RunCheck(report);
  EXPECT_EQ(lines.back(), "status " + std::to_string(kAssetCheckFailed)) << report;
  struct Expect {
    const char* file;
    const char* what;
  } const expects[] = {
      {"Segments/City/Mid1.json", "MeshCollider"},
      {"Segments/Neon/Mid2.json", "is not ahead of"},
      {"Segments/Canyon/Start.json", "near end is centred at x = 3.00"},
      {"Segments/City/Start.json", "at race start the car may stand anywhere in the first 950 units"},
      {"Segments/Canyon", "the set has 1 middle segments"},
      {"Cars/Truck.json", "no \"B_Right\" wheel"},
      {"Cars/Hatchback.json", "rolls them forward"},
      {"Cars/Coupe.json", "not valid JSON"},
      {"Coin.json", "not on layer \"Coin\""},
      {"Data/CarInfo.json", "no car has ID 1"},
  };
  // All the damage is checked in one run, so this also shows that one fault, even unparsable JSON,
  // does not keep the others from being reported.
  for (const Expect& e : expects) EXPECT_TRUE(HasLine(lines, e.file, e.what)) << e.file << " / " << e.what << "\n" << report;
  for (const std::string& l : lines)
    EXPECT_EQ(l.find("Segments/City/Mid2.json"), std::string::npos) << "an untouched segment is reported: " << l;
}


// Content without which the game would run an empty world, a result window
// without buttons or a silent sound, each reported on its own.
TEST(AssetCheck, MissingGameSceneOrResultAnimationFails) {
  struct Case {
    const char* name;
    std::function<void(const AssetCopy&)> damage;
    const char* file;
    const char* what;
  } const cases[] = {
      {"no scene D", [](const AssetCopy& c) { fs::remove(c.file("Scenes/D.json")); }, "Scenes/D.json",
       "missing: the game scene"},
      {"no result animation", [](const AssetCopy& c) { fs::remove(c.file("Anim/ResultWindow.json")); },
       "Scenes/D.json", "\"Anim/ResultWindow\""},
      {"no result view state",
       [](const AssetCopy& c) {
         // The animation file still loads; only the lookup of the state by its name can fail.
         c.Edit("Anim/ResultWindow.json", [](json& j) { j["states"][1]["name"] = "Result_Shown"; });
       },
       "Scenes/D.json", "no state \"Result_ResultOn\""},
      {"no result window",
       [](const AssetCopy& c) {
         // The object stays and loses just its components. The fault is expected under the scene,
         // not under the prefab edited here.
         c.Edit("Prefabs/UI/UIGamePanel.json", [](json& j) {  // the interface scene "D" places
           for (json& child : j["children"])
             if (child.value("name", "") == "ResultUI") child["components"] = json::array();
         });
       },
       "Scenes/D.json", "no UIResult"},
      {"a sound clip gone", [](const AssetCopy& c) { fs::remove(c.file("Sounds/Jingle.wav")); }, "Scenes/D.json",
       "jingleClip \"Jingle\": "},
      {"a sound clip that is not a WAV", [](const AssetCopy& c) { c.Write("Sounds/Engine.wav", "not a sound"); },
       "Scenes/D.json", "Engine.wav is not a WAV file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AssetCopy copy;
    c.damage(copy);
    AssetDirScope scope(copy.dir());
    // Content cached from the intact tree or an earlier case would hide this case's damage.
    Resources::ClearCache();
    ContentProblems out;
    {
      World world;
      SceneManager scenes(world);
      CheckScenes(world, out);
    }
    // Cleared again so that later tests do not get damaged content from the cache. The block above
    // has already ended the world and its scenes.
    Resources::ClearCache();
    std::string report;
    for (const std::string& l : out.lines()) report += l + "\n";
    EXPECT_TRUE(HasLine(out.lines(), c.file, c.what)) << report;
  }
}

}  // namespace
}  // namespace dl
