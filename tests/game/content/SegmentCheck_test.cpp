// The check walks the road under the car's centre line step by step: a road
// stretched far beyond any real one (road under the car for 1e10 units) still
// ends the check, measured as far as the walk goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Paths.h"
#include "engine/scene/World.h"
#include "game/content/ContentProblems.h"
#include "game/content/ContentTree.h"
#include "game/content/SegmentCheck.h"
#include "support/TempDir.h"

namespace dl {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

json* Named(json& node, const std::string& name) {
  if (node.value("name", "") == name) return &node;
  for (json& c : node["children"])
    if (json* found = Named(c, name)) return found;
  return nullptr;
}

TEST(SegmentCheck, AStretchedRoadIsMeasuredAndTheCheckEnds) {
  test::TempDir dir;
  const std::string shipped = Paths::AssetDir() + "/Prefabs/Segments/Lobby.json";
  json segment = json::parse(std::ifstream(shipped));
  json* road = Named(segment, "Road");
  ASSERT_NE(road, nullptr);
  (*road)["scale"] = {1, 1, 1e8};
  const fs::path file = dir.path() / "Prefabs/Segments/Lobby.json";
  fs::create_directories(file.parent_path());
  std::ofstream(file) << segment.dump();

  const std::string oldAssets = Paths::AssetDir();
  Paths::SetAssetDir(dir.str());
  ContentProblems out;
  SegmentInfo info;
  {
    World world;
    GameObject* root = ContentTree::BuildTemplate(world, file.string(), out);
    ASSERT_NE(root, nullptr);
    info.file = file.string();
    CheckSegment(*root, info, out);
  }
  Paths::SetAssetDir(oldAssets);
  EXPECT_TRUE(info.measured);
  EXPECT_GT(info.length, 1e8f);
  EXPECT_GT(info.roadAtCentre, 1e4f) << "the walk went on along the road until its bound";
}

}  // namespace
}  // namespace dl
