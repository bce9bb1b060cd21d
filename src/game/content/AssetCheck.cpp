/*
 * Runs the whole content check in a temporary World: templates first, then scenes, then tables,
 * all reporting into one ContentProblems. Problems are collected rather than stopping the run, so
 * one pass lists faults from every topic. RunAssetCheck prints the resulting lines and turns an
 * empty or non-empty list into the exit status.
 */
#include "game/content/AssetCheck.h"

#include <filesystem>
#include <ostream>

#include "engine/core/Paths.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "game/content/CarModelCheck.h"
#include "game/content/ContentProblems.h"
#include "game/content/ContentTree.h"
#include "game/content/PickupCheck.h"
#include "game/content/SceneCheck.h"
#include "game/content/SegmentCheck.h"
#include "game/content/TableCheck.h"

namespace dl {
namespace {

namespace fs = std::filesystem;
using namespace ContentTree;

// Builds every template and sends it to its topic by where it lies.
void CheckTemplates(World& world, ContentProblems& out) {
  const std::string prefabs = Paths::AssetDir() + "/Prefabs";
  std::vector<SegmentInfo> segs;
  bool coin = false, catchVolume = false;
  for (const std::string& file : JsonFiles(prefabs)) {
    GameObject* root = BuildTemplate(world, file, out);
    if (!root) continue;
    CheckMeshes(*root, file, out);
    const std::string res = ResourcePath(file);
    const fs::path rel = fs::path(res).lexically_relative("Prefabs");
    auto it = rel.begin();
    // For "Prefabs/Segments/City/Mid2", rel is "Segments/City/Mid2", top is "Segments" and parts
    // becomes "City", "Mid2".
    const std::string top = it != rel.end() ? it->string() : "";
    if (top == "Segments") {
      std::vector<std::string> parts;
      for (auto p = std::next(it); p != rel.end(); ++p) parts.push_back(p->string());
      SegmentInfo info;
      info.file = file;
      if (parts.size() == 1 && parts[0] == "Lobby") {
        // The lobby belongs to no set, so info.set stays empty; the length test below turns away a
        // bare "Mid".
        info.part = "Lobby";
      } else if (parts.size() == 2 && (parts[1] == "Start" || parts[1] == "End" ||
                                       (parts[1].rfind("Mid", 0) == 0 && parts[1].size() > 3))) {
        info.set = parts[0];
        info.part = parts[1];
      } else {
        out.Add(file, "not a road segment name: segments are Segments/Lobby or Segments/<Set>/Start, End or Mid<N>");
        // A misnamed segment is left out of segs, so the set check at the end does not count it.
        continue;
      }
      CheckSegment(*root, info, out);
      segs.push_back(info);
    } else if (top == "Cars") {
      CheckCarModel(*root, file, out);
    } else if (res == "Prefabs/Coin") {
      coin = true;
      CheckCoinTemplate(*root, file, out);
    } else if (res == "Prefabs/CatchVolume") {
      catchVolume = true;
      CheckCatchVolume(*root, file, out);
    }
  }
  // The loop sees only files that exist, so an absent required template can be reported only once
  // it has finished.
  if (!coin) out.Add(prefabs + "/Coin.json", "missing: the coin template");
  if (!catchVolume) out.Add(prefabs + "/CatchVolume.json", "missing: the catch volume below the road");
  // Sets are judged last because their parts are spread over several files.
  CheckSegmentSets(segs, prefabs + "/Segments", out);
}

}  // namespace

std::vector<std::string> CheckAssets() {
  ContentProblems out;
  // Starts from an empty cache, so templates loaded earlier in the process are not reused.
  Resources::ClearCache();
  {
    World world;
    SceneManager scenes(world);
    CheckTemplates(world, out);
    CheckScenes(world, out);
    CheckTables(out);
    // Emptied again while the World still exists, so nothing this check loaded stays cached for
    // later callers.
    Resources::ClearCache();
  }
  // Flush comes before the lines are moved out; out is not used after that.
  out.Flush();
  return std::move(out.lines());
}

int RunAssetCheck(std::ostream& report) {
  const std::vector<std::string> problems = CheckAssets();
  for (const std::string& line : problems) report << line << "\n";
  if (problems.empty()) {
    report << "asset check: " << Paths::AssetDir() << " is sound\n";
    return 0;
  }
  report << "asset check: " << problems.size() << (problems.size() == 1 ? " problem" : " problems") << " in "
         << Paths::AssetDir() << "\n";
  return kAssetCheckFailed;
}

}  // namespace dl
