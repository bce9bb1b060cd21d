// What a benchmark does before it builds the game's own world: a fresh data
// dir of its own under the temp dir, the shipped settings, quiet logs below
// errors. Used by the benchmarks that run scene "D".
#pragma once

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Settings.h"

namespace dl::bench {

// `name`: the data dir's name under the temp dir. False (with an error line)
// when the settings cannot be read.
inline bool PrepareGame(const char* name) {
  Log::SetStderrLevel(LogLevel::Error);
  const std::string data = (std::filesystem::temp_directory_path() / name).string();
  std::filesystem::remove_all(data);
  Paths::SetDataDir(data);
  Paths::EnsureDir(data);
  std::string error;
  if (Settings::Load(Paths::AssetDir() + "/settings.json", "", error)) return true;
  Log::Error("settings: %s", error.c_str());
  return false;
}

}  // namespace dl::bench
