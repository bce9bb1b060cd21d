// The content check behind `driftline --check-assets`: loads every template
// under assets/Prefabs, every scene under assets/Scenes and the three data
// tables, and hands each to the check of its topic (SegmentCheck,
// CarModelCheck, PickupCheck, TableCheck, SceneCheck). Reads only the asset
// tree (Paths::AssetDir); builds its own World and SceneManager.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "game/ExitStatus.h"

namespace dl {

// Exit status of a failed check.
constexpr int kAssetCheckFailed = kExitBadContent;

// Every problem found, one line each: "<file path>: <problem>".
std::vector<std::string> CheckAssets();

// Writes the problems and a closing summary line to `report`; returns 0 when
// the content is sound, kAssetCheckFailed otherwise.
int RunAssetCheck(std::ostream& report);

}  // namespace dl
